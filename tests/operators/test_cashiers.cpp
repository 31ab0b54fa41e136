/*
 * Tests the cashier store on each database engine named by the fixture parameter. It covers the
 * built-in administrator, logins, how passwords and hint answers are kept and checked, adding,
 * renaming and removing operators and levels, and password reminders. Each test builds TCashier
 * objects through typed, saves them through the store and checks the result with the store's query
 * methods. The last test instead reads the database's rows or files directly to show that no
 * secret is kept as plain text.
 */
#include "db/database.h"
#include "operators/cashier.h"
#include "operators/cashier_store.h"
#include "operators/operator_texts.h"

#include "support/fixtures/cashier_store_fixture.h"
#include "support/text.h"

#include <QFile>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora::operators;

namespace {

using lanora::test::s;

// The fixture holds store and db for the engine that GetParam names. typed makes an unsaved
// cashier bound to store, with level Shift unless another is given.
class CashierStoreTest : public ::testing::TestWithParam<lanora::test::TestEngine>,
                         protected lanora::test::CashierStoreFixture {
protected:
    CashierStoreTest() : CashierStoreFixture(GetParam()) {}

    TCashier typed(const char* name, const char* password, const char* level = "Shift") {
        TCashier c(*store);
        c.setUsername(s(name));
        c.setPassword(s(password));
        c.setLevel(s(level));
        return c;
    }
};

LANORA_ON_BOTH_ENGINES(CashierStoreTest);

TEST_P(CashierStoreTest, FirstStartCreatesAnAdministratorThatNobodyCanLogInAs) {
    // EnsureAdmin reports whether it created the administrator, so the first call returns true.
    EXPECT_TRUE(store->EnsureAdmin());
    EXPECT_FALSE(store->EnsureAdmin()); // one administrator, however often the program starts

    const auto admin = store->GetAdmin();
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->Username(), s("admin"));
    EXPECT_EQ(admin->Level(), s("ADMIN"));
    EXPECT_TRUE(admin->Admin());
    // The new administrator has no usable password, so no text logs in, not even an empty one.
    EXPECT_FALSE(admin->HasUsablePassword());
    EXPECT_FALSE(store->hasUsablePassword(s("admin")));
    for (const char* attempt : {"", "admin", "ADMIN", "password"})
        EXPECT_FALSE(store->CheckLogin(s("admin"), s(attempt)).CanRun) << attempt;

    // The administrator is counted but not listed: GetCashierList leaves it out.
    EXPECT_EQ(store->CashierCount(), 1);
    EXPECT_TRUE(store->GetCashierList().isEmpty());
}

// An existing operator called admin makes the new administrator admin1, and that operator stays a
// non-administrator.
TEST_P(CashierStoreTest, FirstAdministratorAvoidsANameAnOperatorHolds) {
    TCashier op = typed("admin", "pw");
    op.Save();
    ASSERT_TRUE(store->EnsureAdmin());
    EXPECT_EQ(store->GetAdmin()->Username(), s("admin1"));
    EXPECT_FALSE(store->GetCashier(s("admin"))->Admin());
}

TEST_P(CashierStoreTest, PasswordSetLaterLetsTheAdministratorIn) {
    store->EnsureAdmin();
    // A blank password and an unknown user are both refused, and nothing changes.
    EXPECT_FALSE(store->setPassword(s("admin"), s("   ")));
    EXPECT_FALSE(store->setPassword(s("nobody"), s("secret")));
    EXPECT_FALSE(store->hasUsablePassword(s("admin")));

    ASSERT_TRUE(store->setPassword(s("admin"), s("s3cret!")));
    EXPECT_TRUE(store->hasUsablePassword(s("admin")));

    const LoginResult ok = store->CheckLogin(s("admin"), s("s3cret!"));
    EXPECT_TRUE(ok.CanRun);
    EXPECT_TRUE(ok.IsAdmin);
    EXPECT_EQ(ok.Cashier, s("admin"));

    // The user name and the password are taken exactly as typed.
    struct Attempt {
        const char* user;
        const char* password;
    };
    for (const Attempt a : {Attempt{"admin", "s3cret"}, Attempt{"admin", "S3CRET!"},
                            Attempt{"admin", "s3cret! "}, Attempt{"Admin", "s3cret!"},
                            Attempt{"admin ", "s3cret!"}, Attempt{"nobody", "s3cret!"}}) {
        const LoginResult r = store->CheckLogin(s(a.user), s(a.password));
        EXPECT_FALSE(r.CanRun) << a.user << "/" << a.password;
        EXPECT_FALSE(r.IsAdmin);
        // Even a failed login echoes the typed user name, and it never reports an administrator.
        EXPECT_EQ(r.Cashier, s(a.user));
    }
    EXPECT_TRUE(store->CheckPassword(s("admin"), s("s3cret!")));
    EXPECT_FALSE(store->CheckPassword(s("admin"), s("other")));
}

TEST_P(CashierStoreTest, OperatorLoginIsNotAdministrator) {
    TCashier op = typed("ann", "pw1");
    op.Save();
    const LoginResult r = store->CheckLogin(s("ann"), s("pw1"));
    EXPECT_TRUE(r.CanRun);
    EXPECT_FALSE(r.IsAdmin);
    EXPECT_EQ(store->GetCashierList(), QStringList{s("ann")});
}

TEST_P(CashierStoreTest, SavingWithoutANewPasswordKeepsTheStoredOne) {
    TCashier op = typed("ann", "first");
    op.setHintQuestion(s("Pet?"));
    op.setHintAnswer(s("Rex"));
    op.Save();
    EXPECT_TRUE(op.Password().isEmpty()); // the clear text is not kept after saving

    // An edit of the other fields, as the operators page builds it.
    TCashier edit = typed("ann", "");
    edit.setLastName(s("Lee"));
    edit.Save();
    EXPECT_TRUE(store->CheckLogin(s("ann"), s("first")).CanRun);
    // The hint answer survived the edit, and it is compared without regard to letter case.
    EXPECT_TRUE(store->CheckHintAnswer(s("ann"), s("rex")));
    EXPECT_EQ(store->GetCashier(s("ann"))->LastName(), s("Lee"));

    // A non-empty password replaces the stored one.
    TCashier change = typed("ann", "second");
    change.Save();
    EXPECT_FALSE(store->CheckLogin(s("ann"), s("first")).CanRun);
    EXPECT_TRUE(store->CheckLogin(s("ann"), s("second")).CanRun);
}

TEST_P(CashierStoreTest, RenamingTheAdministratorKeepsItsPassword) {
    store->EnsureAdmin();
    store->setPassword(s("admin"), s("boss"));
    // SaveAdmin is given the administrator's current name. The saved object carries no password,
    // yet the old one stays valid under the new name.
    TCashier admin(*store);
    admin.setUsername(s("chief"));
    admin.setHintQuestion(s("Town?"));
    admin.SaveAdmin(s("admin"));

    // The rename replaces the account: admin is gone and the count stays at one.
    EXPECT_FALSE(store->CashierExists(s("admin")));
    EXPECT_EQ(store->CashierCount(), 1);
    const LoginResult r = store->CheckLogin(s("chief"), s("boss"));
    EXPECT_TRUE(r.CanRun);
    EXPECT_TRUE(r.IsAdmin);
    EXPECT_EQ(store->GetAdmin()->HintQuestion(), s("Town?"));
}

TEST_P(CashierStoreTest, DuplicateOperatorIsRefusedAndLeavesTheAccountAlone) {
    TCashier first = typed(" ann ", " pw ");
    first.setLastName(s(" Lee "));
    // Blanks around the user name and password are dropped before storing, so login works with ann
    // and pw.
    ASSERT_EQ(store->AddOperator(first), EditOutcome::Done);
    const auto stored = store->GetCashier(s("ann"));
    ASSERT_TRUE(stored); // fields are stored trimmed
    EXPECT_EQ(stored->LastName(), s("Lee"));
    EXPECT_TRUE(store->CheckLogin(s("ann"), s("pw")).CanRun);

    TCashier again = typed("ann", "other");
    again.setLastName(s("Other"));
    // A second ann is refused as Duplicate, and the stored last name and password stay as they
    // were.
    EXPECT_EQ(store->AddOperator(again), EditOutcome::Duplicate);
    EXPECT_STREQ(texts::UsernameExists,
                 "This username is already exists. Please choose another one.");
    EXPECT_EQ(store->GetCashier(s("ann"))->LastName(), s("Lee"));
    EXPECT_TRUE(store->CheckLogin(s("ann"), s("pw")).CanRun);

    // Blank user name or password: nothing stored, no message.
    EXPECT_EQ(store->AddOperator(typed("  ", "pw")), EditOutcome::Incomplete);
    EXPECT_EQ(store->AddOperator(typed("bob", "  ")), EditOutcome::Incomplete);
    // Neither refused attempt added a row, so only ann is counted.
    EXPECT_EQ(store->CashierCount(), 1);
}

TEST_P(CashierStoreTest, LevelNamesAreUniqueIgnoringCaseWhenAdded) {
    // Duplicates are found after trimming and ignoring letter case; a blank name is Incomplete.
    ASSERT_EQ(store->AddNewLevel(s("Staff"), 0, 1), EditOutcome::Done);
    struct Case {
        const char* name;
        EditOutcome expected;
    };
    const Case cases[] = {
        {"Staff", EditOutcome::Duplicate},   {"staff", EditOutcome::Duplicate},
        {" STAFF ", EditOutcome::Duplicate}, {"", EditOutcome::Incomplete},
        {"   ", EditOutcome::Incomplete},    {"Staff 2", EditOutcome::Done},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store->AddNewLevel(s(c.name), 0, 0), c.expected) << c.name;
    // Only the two accepted names are stored.
    EXPECT_EQ(store->OpLevels(), (QStringList{s("Staff"), s("Staff 2")}));
    EXPECT_STREQ(texts::RecordExists, "Record already exists!");
    EXPECT_STREQ(texts::FillAllFields, "Please fill all required fields.");

    // A rename is not checked against the other names (only letter case may differ here).
    EXPECT_EQ(store->ChangeLevel(s("Staff 2"), s("STAFF"), 2, 3), EditOutcome::Done);
    EXPECT_EQ(store->ChangeLevel(s("STAFF"), s("  "), 0, 0), EditOutcome::Incomplete);
    // ChangeLevel's third argument comes back as windows and its fourth as restrictions, so (2, 3)
    // reads as windows 2, restrictions 3. These are the renamed level's values, not the 0 and 1
    // given to Staff, and the refused blank rename changed nothing.
    qint64 restrictions = 0;
    qint64 windows = 0;
    store->OpValues(s("STAFF"), restrictions, windows);
    EXPECT_EQ(restrictions, 3);
    EXPECT_EQ(windows, 2);
}

TEST_P(CashierStoreTest, RenamedOrDeletedLevelLeavesItsOperatorsAlone) {
    // AddLevel, EditLevel and DeleteLevel act on the level list alone. An operator keeps the level
    // text it was saved with even after that level is renamed or deleted.
    store->AddLevel(s("Night"), 0, 1);
    TCashier op = typed("ann", "pw", "Night");
    op.Save();
    store->EditLevel(s("Night"), s("Late"), 0, 1);
    EXPECT_EQ(store->GetCashier(s("ann"))->Level(), s("Night"));
    store->DeleteLevel(s("Late"));
    EXPECT_TRUE(store->OpLevels().isEmpty());
    EXPECT_EQ(store->GetCashier(s("ann"))->Level(), s("Night"));
}

TEST_P(CashierStoreTest, RemovedOperatorIsGone) {
    TCashier op = typed("ann", "pw");
    op.Save();
    // Removal takes the login with it, so the old password no longer works.
    store->RemoveCashier(s("ann"));
    EXPECT_FALSE(store->CashierExists(s("ann")));
    EXPECT_EQ(store->GetCashier(s("ann")), nullptr);
    EXPECT_FALSE(store->CheckLogin(s("ann"), s("pw")).CanRun);
    EXPECT_EQ(store->CashierCount(), 0);
}

TEST_P(CashierStoreTest, ReminderSetsANewPasswordAfterTheRightAnswer) {
    TCashier op = typed("ann", "old");
    op.setHintQuestion(s("First school?"));
    op.setHintAnswer(s("St. Mary"));
    op.Save();

    // An unknown user has no question at all, not an empty one.
    EXPECT_EQ(store->ReminderQuestion(s("ann")), s("First school?"));
    EXPECT_EQ(store->ReminderQuestion(s("nobody")), std::nullopt);

    struct Case {
        const char* user;
        const char* answer;
        const char* password;
        ReminderOutcome expected;
    };
    // Each refusal is checked to leave the old password working. Inner punctuation counts, so "St
    // Mary" is wrong; a blank answer never matches; and a blank new password is refused even with
    // the right answer.
    const Case refused[] = {
        {"nobody", "St. Mary", "new", ReminderOutcome::UnknownUser},
        {"ann", "", "new", ReminderOutcome::WrongAnswer},
        {"ann", "   ", "new", ReminderOutcome::WrongAnswer},
        {"ann", "St Mary", "new", ReminderOutcome::WrongAnswer},
        {"ann", "St. Mary", "  ", ReminderOutcome::EmptyPassword},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(store->ResetForgottenPassword(s(c.user), s(c.answer), s(c.password)), c.expected)
            << c.user << "/" << c.answer;
        EXPECT_TRUE(store->CheckLogin(s("ann"), s("old")).CanRun);
    }

    // Any letter case and surrounding blanks are accepted.
    EXPECT_TRUE(store->CheckHintAnswer(s("ann"), s("  st. MARY ")));
    // The answer is matched after trimming and ignoring case, so " st. mary" resets the password.
    EXPECT_EQ(store->ResetForgottenPassword(s("ann"), s(" st. mary"), s("new")),
              ReminderOutcome::PasswordChanged);
    EXPECT_FALSE(store->CheckLogin(s("ann"), s("old")).CanRun);
    EXPECT_TRUE(store->CheckLogin(s("ann"), s("new")).CanRun);
}

// With no answer stored, any answer is wrong rather than matching an empty one.
TEST_P(CashierStoreTest, AccountWithoutAnAnswerCannotBeReminded) {
    TCashier op = typed("ann", "old");
    op.Save();
    EXPECT_EQ(store->ResetForgottenPassword(s("ann"), s("anything"), s("new")),
              ReminderOutcome::WrongAnswer);
    EXPECT_TRUE(store->CheckLogin(s("ann"), s("old")).CanRun);
}

TEST_P(CashierStoreTest, DatabaseFilesNeverHoldAPasswordOrAnswerInTheClear) {
    // Four distinct marker texts, none likely to occur by chance, so finding one in the stored
    // bytes can only mean it was kept as plain text.
    const QString secrets[] = {s("Kx9-ClearPassword-41"), s("Qz7-AdminPassword-77"),
                               s("Wv3-ResetPassword-18"), s("Mn5-Hint Answer-62")};
    TCashier op = typed("ann", "Kx9-ClearPassword-41");
    op.setHintAnswer(s("Mn5-Hint Answer-62"));
    op.setLastName(s("Zr8-VisibleName")); // proves the search sees what is stored
    ASSERT_EQ(store->AddOperator(op), EditOutcome::Done);
    store->EnsureAdmin();
    ASSERT_TRUE(store->setPassword(s("admin"), s("Qz7-AdminPassword-77")));
    // The reset uses a lower-case answer, so the reset path's stored password is searched as well.
    ASSERT_EQ(
        store->ResetForgottenPassword(s("ann"), s("mn5-hint answer-62"), s("Wv3-ResetPassword-18")),
        ReminderOutcome::PasswordChanged);

    // On Postgres the rows are read back as text and searched for each secret and its upper-case
    // form.
    if (GetParam() == lanora::test::TestEngine::Postgres) {
        // The server's files are its own: what it stores is what the table gives back.
        QByteArray stored;
        for (const QSqlRecord& row : db.rows(s("SELECT * FROM Cashier")))
            for (int i = 0; i < row.count(); ++i)
                stored += row.value(i).toString().toUtf8() + '\n';
        EXPECT_TRUE(stored.contains("Zr8-VisibleName"));
        for (const QString& secret : secrets)
            for (const QByteArray& form : {secret.toUtf8(), secret.toUpper().toUtf8()})
                EXPECT_FALSE(stored.contains(form)) << secret.toStdString();
        return;
    }
    // Searches the database file and its -wal and -journal files, skipping any that do not exist.
    // Each secret is looked for in UTF-8, in upper-case UTF-8 and as its UTF-16 code units as they
    // lie in memory.
    const auto check = [&](const char* when) {
        bool sawFile = false;
        bool sawName = false;
        for (const char* suffix : {"", "-wal", "-journal"}) {
            QFile file(db.file() + s(suffix));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            sawFile = true;
            const QByteArray bytes = file.readAll();
            sawName = sawName || bytes.contains("Zr8-VisibleName");
            for (const QString& secret : secrets) {
                for (const QByteArray& form :
                     {secret.toUtf8(), secret.toUpper().toUtf8(),
                      QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)})
                    EXPECT_FALSE(bytes.contains(form))
                        << when << " " << suffix << ": " << secret.toStdString();
            }
        }
        // At least one file must have been read and must hold the visible name; otherwise the
        // search proved nothing.
        EXPECT_TRUE(sawFile) << when;
        EXPECT_TRUE(sawName) << when;
    };
    check("open");
    // Checked again after closing, when pending journal content may have been moved into the main
    // file.
    db.close();
    check("closed");
}

} // namespace
