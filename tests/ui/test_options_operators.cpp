// The operator pages of the options dialog: accounts, the administrator and the levels.
// Opens the server's sockets: run only under scripts/netns-run.

#include "desk/session_actions.h"
#include "operators/cashier.h"
#include "operators/operator_texts.h"
#include "support/text.h"
#include "test_options_fixture.h"
#include "ui/options_level_editor.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace lanora;
using lanora::test::OptionsTest;

namespace {

using lanora::test::s;

// Each helper below replaces the fixture's fill, which the prompts' exec runs on whichever
// sub-dialog the options dialog opens next; acceptSubDialog stays true, so that sub-dialog counts
// as accepted. Set the answer before the click that opens the sub-dialog, because only the most
// recent answer is used.
class OptionsOperatorsTest : public OptionsTest {
protected:
    // ASSERT_NE inside a void helper ends only this helper, not the test. The missing button is
    // already reported by control, so the test goes on to its later expectations.
    void click(QWidget& dialog, const char* button) {
        QPushButton* b = control<QPushButton>(dialog, s(button));
        ASSERT_NE(b, nullptr);
        b->click();
    }
    // The level editor answers with this name and these captions checked.
    void levelAnswer(const QString& name, const QStringList& checked) {
        // Copies of name and checked are captured, so the answer stays valid after the call
        // returns. Every list in the editor is searched, so a caption found in several lists is
        // checked in each of them. Items not named are left as the editor set them.
        fill = [name, checked](QDialog& d) {
            d.findChild<QLineEdit*>(s("LevelName"))->setText(name);
            for (QListWidget* list : d.findChildren<QListWidget*>())
                for (int i = 0; i < list->count(); ++i)
                    if (checked.contains(list->item(i)->text()))
                        list->item(i)->setCheckState(Qt::Checked);
        };
    }
    void operatorAnswer(const QString& user, const QString& password, const QString& level) {
        // If no level has that text, findText returns -1 and setCurrentIndex(-1) leaves the box
        // with no level selected.
        fill = [=](QDialog& d) {
            d.findChild<QLineEdit*>(s("Username"))->setText(user);
            d.findChild<QLineEdit*>(s("Password"))->setText(password);
            auto* box = d.findChild<QComboBox*>(s("Level"));
            box->setCurrentIndex(box->findText(level));
        };
    }
    operators::CashierStore& cashiers() { return runtime->cashiers(); }
};

// All cases run in order on one dialog, so each case sees the levels added by the earlier ones.
// "CASHIER" and " cashier " are refused only because "Cashier" from the first case is already
// stored, which shows that case and surrounding spaces are ignored.
TEST_F(OptionsOperatorsTest, LevelNamesAreRequiredAndUniqueWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* error; // nullptr: added
    };
    const Case cases[] = {
        {"Cashier", nullptr},
        {"CASHIER", operators::texts::RecordExists},
        {" cashier ", operators::texts::RecordExists},
        {"   ", operators::texts::FillAllFields},
        {"Night", nullptr},
    };
    auto dialog = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so each expectation sees only the messages from its own click.
        errors.clear();
        levelAnswer(s(c.name), {s("Add Time"), s("Reporting")});
        click(*dialog, "AddLevel");
        EXPECT_EQ(errors, c.error ? QStringList{s(c.error)} : QStringList{});
    }
    // Only the two accepted names are stored, in the order they were added.
    EXPECT_EQ(cashiers().OpLevels(), (QStringList{s("Cashier"), s("Night")}));
    qint64 restrictions = 0, windows = 0;
    // OpValues writes through its two reference parameters, so both start at zero to make a
    // missing write visible.
    cashiers().OpValues(s("Cashier"), restrictions, windows);
    EXPECT_EQ(restrictions, 1); // "Add Time" is right 0
    EXPECT_EQ(windows, 1 << 6); // "Reporting" is window 6
    EXPECT_EQ(control<QLabel>(*dialog, s("LevelCount"))->text(), s("Count: 2"));
}

TEST_F(OptionsOperatorsTest, EditingALevelShowsItsMarksAndMayRenameIt) {
    // The qint64 cast is needed because 1 << 49 does not fit in an int. The value is
    // 562949953421313, with only bits 49 and 0 set.
    cashiers().AddLevel(s("Day"), 0, (qint64(1) << 49) | 1);
    auto dialog = open();
    auto* levels = control<QListWidget>(*dialog, s("Levels"));
    // Selects the only level, so "EditLevel" works on "Day".
    levels->setCurrentRow(0);
    qint64 shown = -1;
    fill = [&](QDialog& d) {
        // The static_cast assumes the sub-dialog being run is a LevelEditor. shown is captured by
        // reference so the test body can check what the editor was given.
        auto& editor = static_cast<ui::LevelEditor&>(d);
        shown = editor.restrictions();
        d.findChild<QLineEdit*>(s("LevelName"))->setText(s("Day shift"));
    };
    click(*dialog, "EditLevel");
    // The editor was opened with the stored marks, bit 49 included.
    EXPECT_EQ(shown, (qint64(1) << 49) | 1);
    // The rename replaces the old name instead of adding a second level, and the marks stay with
    // it.
    EXPECT_EQ(cashiers().OpLevels(), QStringList{s("Day shift")});
    qint64 restrictions = 0, windows = 0;
    cashiers().OpValues(s("Day shift"), restrictions, windows);
    EXPECT_EQ(restrictions, (qint64(1) << 49) | 1);
}

TEST_F(OptionsOperatorsTest, AnOperatorNameIsTakenOnceAndTheLevelLimitsIt) {
    cashiers().AddLevel(s("Cashier"), 0, 1); // may not add time
    auto dialog = open();
    operatorAnswer(s("anna"), s("secret"), s("Cashier"));
    click(*dialog, "AddOperator");
    EXPECT_TRUE(errors.isEmpty());

    // The spaces around the name are ignored when checking, so this counts as a duplicate. The
    // stored password stays "secret", as the next expectations show.
    operatorAnswer(s(" anna "), s("other"), s("Cashier"));
    click(*dialog, "AddOperator");
    EXPECT_EQ(errors, QStringList{s(operators::texts::UsernameExists)});
    EXPECT_EQ(cashiers().GetCashierList(), QStringList{s("anna")});
    EXPECT_TRUE(cashiers().CheckLogin(s("anna"), s("secret")).CanRun);
    EXPECT_FALSE(cashiers().CheckLogin(s("anna"), s("other")).CanRun);

    const auto anna = cashiers().GetCashier(s("anna"));
    ASSERT_NE(anna, nullptr);
    // SetAuth is called before the rights are read.
    anna->SetAuth();
    EXPECT_TRUE(anna->AddTime());
    EXPECT_FALSE(anna->LimitTime());
}

TEST_F(OptionsOperatorsTest, AdministratorChangesOnlyWithTheCurrentPassword) {
    ASSERT_NE(cashiers().GetAdmin(), nullptr);
    const QString admin = cashiers().GetAdmin()->Username();
    ASSERT_TRUE(cashiers().setPassword(admin, s("old")));
    auto dialog = open();
    // Fills the three boxes on the "Administrator" tab. dialog is captured by reference, so the
    // lambda must not outlive it.
    auto typeAdmin = [&](const char* user, const char* password, const char* again) {
        type(*dialog, s("AdminUsername"), s(user));
        type(*dialog, s("AdminPassword"), s(password));
        type(*dialog, s("AdminPassword2"), s(again));
    };

    typeAdmin("boss", "new", "new");
    currentPassword = s("wrong");
    click(*dialog, "ApplyAdmin");
    // The current password is asked for exactly once. The wrong answer changes nothing.
    EXPECT_EQ(passwordQuestions, 1);
    EXPECT_TRUE(errors.isEmpty() && infos.isEmpty()); // a wrong answer is not reported
    EXPECT_EQ(cashiers().GetAdmin()->Username(), admin);
    EXPECT_TRUE(cashiers().CheckPassword(admin, s("old")));

    typeAdmin("boss", "new", "newer");
    // From here on the password prompt answers correctly, so the remaining refusals come from the
    // form's own checks.
    currentPassword = s("old");
    click(*dialog, "ApplyAdmin");
    EXPECT_EQ(errors, QStringList{s("Passwords do not match.")});

    typeAdmin("boss", "new", "");
    // Clears the mismatch error from the previous click.
    errors.clear();
    click(*dialog, "ApplyAdmin");
    EXPECT_EQ(errors, QStringList{s(operators::texts::FillAllFields)});

    typeAdmin("boss", "new", "new");
    click(*dialog, "ApplyAdmin");
    EXPECT_EQ(infos, QStringList{s("Administrator information has been changed.")});
    EXPECT_EQ(cashiers().GetAdmin()->Username(), s("boss"));
    EXPECT_TRUE(cashiers().CheckPassword(s("boss"), s("new")));
    // The old administrator name no longer exists, so the account was renamed rather than copied.
    EXPECT_FALSE(cashiers().CashierExists(admin));
}

// The account is the one the user name box names: another name makes a new account, which
// must not take a name in use (the administrator's least of all) and must get a password.
TEST_F(OptionsOperatorsTest, ApplyChangesUnderAnotherNameNeedsAFreeNameAndAPassword) {
    // A level with restriction bit 0, used by anna, who is saved straight to the store.
    cashiers().AddLevel(s("Cashier"), 0, 1);
    operators::TCashier anna(cashiers());
    anna.setUsername(s("anna"));
    anna.setPassword(s("pw"));
    anna.setLevel(s("Cashier"));
    anna.Save();
    const QString admin = cashiers().GetAdmin()->Username();
    auto dialog = open();
    auto* list = control<QTreeWidget>(*dialog, s("lstOps"));
    auto applyAs = [&](const char* user, const char* password) {
        // Selects the first row again before each try, then overwrites its boxes.
        list->setCurrentItem(list->topLevelItem(0));
        type(*dialog, s("InfoUsername"), s(user));
        type(*dialog, s("InfoPassword"), s(password));
        control<QPushButton>(*dialog, s("ApplyOperator"))->setEnabled(true); // as typing does
        errors.clear();
        click(*dialog, "ApplyOperator");
    };

    applyAs("anne", "");
    EXPECT_EQ(errors, QStringList{s(operators::texts::NewAccountPassword)});
    EXPECT_FALSE(cashiers().CashierExists(s("anne")));

    // The QByteArray temporary lasts until the end of this full expression, which covers the whole
    // applyAs call that uses its pointer.
    applyAs(admin.toUtf8().constData(), "x");
    EXPECT_EQ(errors, QStringList{s(operators::texts::UsernameExists)});
    EXPECT_EQ(cashiers().GetAdmin()->Username(), admin);
    // The refused apply did not set a password on the administrator either.
    EXPECT_FALSE(cashiers().CheckPassword(admin, s("x")));

    applyAs("anne", "pw2");
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(cashiers().CheckLogin(s("anne"), s("pw2")).CanRun);
    EXPECT_TRUE(cashiers().CheckLogin(s("anna"), s("pw")).CanRun); // the old account stays

    applyAs("anna", ""); // the same account: an empty box keeps its password
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(cashiers().CheckLogin(s("anna"), s("pw")).CanRun);
}

// Renamed on the "Administrator" tab, the administrator at the desk keeps every right.
TEST_F(OptionsOperatorsTest, TheAdministratorRenamedKeepsRunningTheDesk) {
    const QString admin = cashiers().GetAdmin()->Username();
    // The desk runs as the administrator from the start, so the rename must carry over to the
    // running session.
    ASSERT_EQ(runtime->operatorName(), admin);
    // carl gets a level with no marks. Only his name matters here.
    cashiers().AddLevel(s("Cashier"), 0, 0);
    operators::TCashier carl(cashiers());
    carl.setUsername(s("carl"));
    carl.setPassword(s("pw"));
    carl.setLevel(s("Cashier"));
    carl.Save();
    auto dialog = open();
    auto rename = [&](const char* user) {
        type(*dialog, s("AdminUsername"), s(user));
        type(*dialog, s("AdminPassword"), s("new"));
        type(*dialog, s("AdminPassword2"), s("new"));
        errors.clear();
        click(*dialog, "ApplyAdmin");
    };

    rename("carl"); // another operator's name
    EXPECT_EQ(errors, QStringList{s(operators::texts::UsernameExists)});
    EXPECT_EQ(cashiers().GetAdmin()->Username(), admin);

    rename("boss");
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(cashiers().GetAdmin()->Username(), s("boss"));
    // The desk's current operator follows the rename, and the right check after it still passes.
    EXPECT_EQ(runtime->operatorName(), s("boss"));
    EXPECT_TRUE(desk::OperatorMay(*runtime, operators::Right::PrintReceipt));
}

} // namespace
