// Member accounts: stored passwords, new members, time and debts. The hub is created but never
// started. Run under scripts/netns-run like every hub test.

#include "db/database.h"
#include "desk/journal.h"
#include "desk/members.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using enum net::TClientState;

namespace {

using lanora::test::s;

// Each test gets its own database of the engine named by the test parameter, kept under a
// temporary home, and a manual clock that stays at one fixed moment. Members are built in
// declaration order: the database needs the home, the hub needs the clock and the home, and the
// journal needs the database and the clock. Moving a member above what it uses would hand it an
// unbuilt object.
class MembersTest : public ::testing::TestWithParam<test::TestEngine> {
protected:
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    db::Database database{test::testDatabase(GetParam(), home)};
    server::TVornClass hub{clock, home.home()};
    TransactionJournal journal{database, clock, [] { return s("desk"); }};

    // The database is opened only after every member above is built, so each test body starts on
    // an open database that holds no members.
    void SetUp() override { database.open(); }

    // Adds a member with the password "pw" unless told otherwise; the false argument gives the
    // standard price type, as the new-member test shows for bob.
    void add(const char* name, const char* password = "pw") {
        NewMember m;
        m.UserName = s(name);
        m.Password = s(password);
        addMember(database, clock, false, m);
    }
    // Writes the debt straight into Customers, bypassing AddMemberDebt and the journal, so no
    // transaction row appears; the amount goes through toCurrency so it is stored in the same form
    // the code under test writes.
    void setDebt(const char* name, double debt) {
        database.exec(s("update Customers set DDebt = :D where DUserName = :U"),
                      {{s("D"), platform::toCurrency(debt)}, {s("U"), s(name)}});
    }
    // Ordered by DID, so rows[0] is the first row booked in a test and last() the newest.
    QList<QSqlRecord> transactions() {
        return database.rows(s("select * from Transactions order by DID"));
    }
};

LANORA_ON_BOTH_ENGINES(MembersTest);

// Needs no database, since hashing and matching work on strings alone. The stored form must not
// contain the plain password, and the flag decides whether the typed letter case must match.
TEST(MemberPassword, MatchesExactlyOrInAnyCaseAsTheSettingSays) {
    const QString stored = hashMemberPassword(s("Secret7"));
    EXPECT_FALSE(stored.contains(s("Secret7")));
    struct Case {
        const char* typed;
        bool caseSensitive;
        bool matches;
    } cases[] = {
        {"Secret7", true, true},  {"secret7", true, false},  {"SECRET7", false, true},
        {"sEcReT7", false, true}, {"Secret8", false, false}, {"", false, false},
    };
    // An empty typed password is refused even when case is ignored; each failure names the typed
    // text and the flag.
    for (const Case& c : cases)
        EXPECT_EQ(memberPasswordMatches(stored, s(c.typed), c.caseSensitive), c.matches)
            << c.typed << " case-sensitive " << c.caseSensitive;
    // A password kept in the clear, or nothing, is no stored form.
    EXPECT_FALSE(memberPasswordMatches(s("Secret7"), s("Secret7"), true));
    // A null stored form refuses even a null typed password, so an account with no stored hash
    // cannot be entered with nothing.
    EXPECT_FALSE(memberPasswordMatches(QString(), QString(), false));
}

// The name is trimmed before saving, so "  Alice " is stored and found as "Alice"; the third
// argument true gives new members the custom price type.
TEST_P(MembersTest, NewMemberTakesTheDefaultsAndAUniqueName) {
    NewMember m;
    m.UserName = s("  Alice ");
    m.Password = s("pw");
    addMember(database, clock, true, m);
    const std::optional<Member> alice = findMember(database, s("Alice"));
    ASSERT_TRUE(alice);
    EXPECT_TRUE(alice->Active);
    EXPECT_EQ(alice->PriceType, int(net::poCustom)); // "Prepaid: Custom" is on
    EXPECT_EQ(alice->AccountType, 0);
    EXPECT_EQ(alice->MemberType, MemberKind);
    EXPECT_EQ(alice->RemainTime, 0);
    EXPECT_EQ(alice->UsedTime, 0);
    EXPECT_EQ(alice->Debt, 0);
    EXPECT_EQ(alice->ExpireDate, 0);
    // The creation date is the clock's day only: the clock reads 12:00 but CreateDate equals the
    // bare date, so the time of day is dropped.
    EXPECT_EQ(alice->CreateDate, platform::encodeDate(2026, 5, 9));
    EXPECT_TRUE(memberPasswordMatches(alice->PasswordHash, s("pw"), true));
    EXPECT_TRUE(CheckUsername(database, s("Alice")));
    // addMember refuses a name that differs only in letter case (see the refusals below), while
    // CheckUsername compares exactly, so "alice" reads as absent here.
    EXPECT_FALSE(CheckUsername(database, s("alice"))); // the check itself is exact

    m.UserName = s("bob");
    addMember(database, clock, false, m);
    EXPECT_EQ(findMember(database, s("bob"))->PriceType, int(net::poStandard));

    // These two names let the refusals test a clash in letter case beyond ASCII and a plain
    // upper/lower clash.
    m.UserName = s("çağla");
    addMember(database, clock, false, m);
    m.UserName = s("ABC");
    addMember(database, clock, false, m);

    // Every refusal must throw MemberError with exactly this message; a name or password of spaces
    // only counts as empty, so trimming happens before the emptiness check.
    struct Refusal {
        const char* name;
        const char* password;
        const char* reason;
    } refusals[] = {
        {"ALICE", "x", "Username already exists"},
        {"Bob", "x", "Username already exists"},
        {"ÇAĞLA", "x", "Username already exists"}, // letter case beyond ASCII
        {"Çağla", "x", "Username already exists"},
        {"abc", "x", "Username already exists"},
        {"   ", "x", "Username or password field must not be empty."},
        {"carol", "  ", "Username or password field must not be empty."},
    };
    // The same NewMember is reused, so each refusal sets both fields; if no exception comes, the
    // member was added and the case fails.
    for (const Refusal& r : refusals) {
        m.UserName = s(r.name);
        m.Password = s(r.password);
        try {
            addMember(database, clock, false, m);
            ADD_FAILURE() << r.name << " was added";
        } catch (const MemberError& e) {
            EXPECT_EQ(e.message(), s(r.reason)) << r.name;
        }
    }
    // Only the four accepted names remain (Alice, bob, çağla, ABC); none of the seven refusals
    // wrote a row.
    EXPECT_EQ(database.scalar(s("select count(*) from Customers"))->toInt(), 4);
}

// The arguments after the name are minutes, cost and money collected. Worked: balance 15 + 60 =
// 75, and the debt grows by cost minus collected, 5 − 3 = 2, with one journal row for the sale.
TEST_P(MembersTest, AddedTimeRaisesTheBalanceRecordsTheSaleAndOwesTheShortfall) {
    add("alice");
    database.exec(s("update Customers set DRemainTime = 15"));
    sessions::TVornClient* pc = hub.VornClients().Add(s("PC1"));
    pc->setStatus(csRunning);
    pc->setUser(s("alice"));
    pc->setAccountType(net::atMember);
    pc->setTotalTime(15);

    // The client list is passed so a running session of the same member gets the minutes too: PC1
    // goes from 15 to 75.
    ASSERT_TRUE(AddMemberTime(database, journal, &hub.VornClients(), s("alice"), 60, 5, 3));
    const Member alice = *findMember(database, s("alice"));
    EXPECT_EQ(alice.RemainTime, 75);
    EXPECT_DOUBLE_EQ(alice.Debt, 2);
    EXPECT_EQ(pc->TotalTime(), 75); // the running session got the same minutes
    const QList<QSqlRecord> rows = transactions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Member Add Time"));
    EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::Member);
    EXPECT_EQ(rows[0].value(s("DUserName")).toString(), s("alice"));
    EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 60);
    EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), platform::toCurrency(5));
    EXPECT_EQ(rows[0].value(s("DCollected")).toLongLong(), platform::toCurrency(3));

    // Taking time back: no running session this time, nothing owed when fully paid.
    pc->setStatus(csFree);
    // With PC1 free its total stays at 75 while the stored balance drops 75 − 30 = 45; cost and
    // collected are both 0, so the debt stays at 2.
    ASSERT_TRUE(AddMemberTime(database, journal, &hub.VornClients(), s("alice"), -30, 0, 0));
    EXPECT_EQ(findMember(database, s("alice"))->RemainTime, 45);
    EXPECT_EQ(pc->TotalTime(), 75);
    EXPECT_DOUBLE_EQ(findMember(database, s("alice"))->Debt, 2);

    // An unknown member returns false instead of throwing and books no row: the count stays at 2,
    // one per successful call.
    EXPECT_FALSE(AddMemberTime(database, journal, &hub.VornClients(), s("nobody"), 60, 5, 0));
    EXPECT_EQ(transactions().size(), 2);

    // 5 minutes at 1.00 an hour cost what the cashier is shown and takes: 0.08, no debt of
    // 0.0033 left behind.
    ASSERT_TRUE(AddMemberTime(database, journal, nullptr, s("alice"), 5, 5 * 1.00 / 60, 0.08));
    EXPECT_DOUBLE_EQ(findMember(database, s("alice"))->Debt, 2);
    EXPECT_EQ(transactions().last().value(s("DCost")).toLongLong(), platform::toCurrency(0.08));
}

// Removing 21 minutes from 20 throws before anything is written, leaving balance and journal
// untouched; removing exactly the balance is allowed and leaves 0.
TEST_P(MembersTest, TakingTimeAwayNeverLeavesABalanceBelowZero) {
    add("alice");
    database.exec(s("update Customers set DRemainTime = 20"));
    EXPECT_THROW(AddMemberTime(database, journal, nullptr, s("alice"), -21, 0, 0), MemberError);
    EXPECT_EQ(findMember(database, s("alice"))->RemainTime, 20);
    EXPECT_TRUE(transactions().isEmpty());
    ASSERT_TRUE(AddMemberTime(database, journal, nullptr, s("alice"), -20, 0, 0));
    EXPECT_EQ(findMember(database, s("alice"))->RemainTime, 0);
}

// Only the fields set in the MemberEdit are written. The new name is trimmed, and the password is
// stored hashed, so "N3W" matches "n3w" when case is ignored.
TEST_P(MembersTest, ApplyWritesTheFieldsGivenAndKeepsNamesUnique) {
    add("alice");
    add("BOB");
    MemberEdit e;
    e.UserName = s(" Alicia ");
    e.Password = s("n3w");
    e.FirstName = s("Alice");
    e.Email = s("a@example.org");
    e.Active = false;
    e.PriceType = int(net::poMember);
    e.MemberPrice = 4.5;
    e.RemainTime = 30;
    e.ExpireDate = platform::encodeDate(2026, 12, 31);
    applyMemberEdit(database, s("alice"), e);
    EXPECT_FALSE(CheckUsername(database, s("alice")));
    const Member alicia = *findMember(database, s("Alicia"));
    EXPECT_EQ(alicia.FirstName, s("Alice"));
    EXPECT_EQ(alicia.Email, s("a@example.org"));
    EXPECT_FALSE(alicia.Active);
    EXPECT_EQ(alicia.PriceType, int(net::poMember));
    EXPECT_EQ(alicia.MemberPrice, 4.5);
    EXPECT_EQ(alicia.RemainTime, 30);
    EXPECT_EQ(alicia.ExpireDate, platform::encodeDate(2026, 12, 31));
    EXPECT_TRUE(memberPasswordMatches(alicia.PasswordHash, s("N3W"), false));
    // The renamed member is found in any letter case, as a PC looks it up.
    EXPECT_EQ(
        database.scalar(s("select DUserName from Customers where DNameKey = 'ALICIA'"))->toString(),
        s("Alicia"));

    // A member may change the case of its own name; never take another's.
    MemberEdit own;
    own.UserName = s("ALICIA");
    // Renaming to a name equal to the member's own in another case is accepted, so the uniqueness
    // check does not count the member being edited.
    applyMemberEdit(database, s("Alicia"), own);
    EXPECT_TRUE(CheckUsername(database, s("ALICIA")));
    // Messages are checked by substring, not exactly. "bob" clashes with "BOB" because names are
    // unique in any letter case, and an unknown member is refused by name.
    struct Refusal {
        const char* name;
        MemberEdit edit;
        const char* reason;
    } refusals[] = {
        {"ALICIA", {.UserName = s("bob")}, "Username already exists"},
        {"ALICIA", {.UserName = s("  ")}, "must not be empty"},
        {"ALICIA", {.Password = s(" ")}, "must not be empty"},
        {"nobody", {.FirstName = s("x")}, "No member named nobody"},
    };
    for (const Refusal& r : refusals) {
        try {
            applyMemberEdit(database, s(r.name), r.edit);
            ADD_FAILURE() << r.reason << ": applied";
        } catch (const MemberError& error) {
            EXPECT_TRUE(error.message().contains(s(r.reason))) << qPrintable(error.message());
        }
    }
    EXPECT_TRUE(CheckUsername(database, s("BOB")));
    EXPECT_TRUE(CheckUsername(database, s("ALICIA")));
}

// editRights turns the set fields of an edit into the rights the operator needs. FirstName and
// Memo need none, and UsedTime needs admin instead of a right.
TEST(MemberEditRights, EachChangedFieldNeedsTheRightOfItsBox) {
    using operators::Right;
    struct Case {
        MemberEdit edit;
        QList<Right> rights;
        bool admin;
    } cases[] = {
        {{}, {}, false},
        {{.FirstName = s("x"), .Memo = s("y")}, {}, false},
        {{.UserName = s("x")}, {Right::ChangeMemberUsername}, false},
        {{.Password = s("x")}, {Right::ChangeMemberPassword}, false},
        {{.Active = true, .AccountType = 1},
         {Right::ChangeMemberActive, Right::ChangeMemberPaymentType},
         false},
        {{.PriceType = 1, .MemberPrice = 2, .Discount = 3},
         {Right::ChangeMemberDiscount, Right::ChangeMemberPrice, Right::ChangeMemberPricingOptions},
         false},
        {{.RemainTime = 5}, {Right::ChangeMemberRemainTime}, false},
        {{.UsedTime = 5}, {}, true},
    };
    for (const Case& c : cases) {
        // The rights are compared as a QList, so the expected order must be the order editRights
        // emits them in, and a right listed twice fails the case.
        const EditRights needs = editRights(c.edit);
        EXPECT_EQ(needs.rights, c.rights);
        EXPECT_EQ(needs.admin, c.admin);
    }
}

// Deleting removes the customer row but leaves its journal row; deleting the same name again
// throws MemberError.
TEST_P(MembersTest, DeletingAMemberKeepsItsJournalRows) {
    add("alice");
    ASSERT_TRUE(AddMemberTime(database, journal, nullptr, s("alice"), 60, 5, 5));
    deleteMember(database, s("alice"));
    EXPECT_FALSE(CheckUsername(database, s("alice")));
    EXPECT_EQ(transactions().size(), 1);
    EXPECT_THROW(deleteMember(database, s("alice")), MemberError);
}

// TKABCDE becomes a ticket through DMemberType 1, and bob gets a last name and an email for the
// search cases.
TEST_P(MembersTest, TheGridSearchesAndFiltersTickets) {
    add("alice");
    add("Alfred");
    add("bob");
    add("TKABCDE");
    database.exec(s("update Customers set DMemberType = 1 where DUserName = 'TKABCDE'"));
    database.exec(s("update Customers set DLastName = 'Özdemir', DEmail = 'bob@x.org' where "
                    "DUserName = 'bob'"));
    auto names = [](const QList<Member>& members) {
        QStringList out;
        for (const Member& m : members)
            out << m.UserName;
        return out.join(QLatin1Char(' '));
    };
    // The second argument includes tickets when true. The order ignores letter case: in plain byte
    // order "TKABCDE" would come before "bob".
    EXPECT_EQ(names(listMembers(database, true)), s("Alfred alice bob TKABCDE"));
    EXPECT_EQ(names(listMembers(database, false)), s("Alfred alice bob"));
    // The filter is trimmed and matched in any case; "%" finds nothing, so it is taken literally,
    // not as a SQL wildcard.
    EXPECT_EQ(names(listMembers(database, true, s(" AL"))), s("Alfred alice"));
    EXPECT_EQ(names(listMembers(database, true, s("%"))), QString()); // no wildcard
    EXPECT_EQ(names(listMembers(database, true, s("tk"))), s("TKABCDE"));

    // All set search fields must match: "a" with email "bob" finds nobody, since bob's name has no
    // "a" and no one else has that email. An empty search finds nobody, and "_" is literal too.
    struct Case {
        MemberSearch search;
        const char* found;
    } cases[] = {
        {{}, ""},
        {{.UserName = s("al")}, "Alfred alice"},
        {{.LastName = s("özd")}, "bob"}, // letter case beyond ASCII
        {{.UserName = s("b"), .Email = s("BOB@")}, "bob"},
        {{.UserName = s("a"), .Email = s("bob")}, ""},
        {{.Email = s("_")}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(searchMembers(database, c.search)), s(c.found)) << c.found;
}

// Only positive debts are listed, so bob's −1 is left out. The total is 2.5 + 4.25 = 6.75, and the
// members come in name order.
TEST_P(MembersTest, TheDebtReportListsWhoOwesAndTheTotal) {
    add("alice");
    add("bob");
    add("carol");
    setDebt("alice", 2.5);
    setDebt("bob", -1);
    setDebt("carol", 4.25);
    const MemberDebts report = memberDebts(database);
    ASSERT_EQ(report.members.size(), 2);
    EXPECT_EQ(report.members[0].UserName, s("alice"));
    EXPECT_EQ(report.members[1].UserName, s("carol"));
    EXPECT_DOUBLE_EQ(report.total, 6.75);
}

// A picture must start with the JPEG start marker and stay within MaxPictureBytes; the too-large
// case is 4 + MaxPictureBytes bytes. A refused picture leaves the stored one in place, and an
// empty array clears it.
TEST_P(MembersTest, PicturesAreJpegOfBoundedSize) {
    add("alice");
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(1000, 'x');
    setMemberPicture(database, s("alice"), jpeg);
    EXPECT_EQ(memberPicture(database, s("alice")), jpeg);
    struct Refusal {
        const char* why;
        QByteArray bytes;
    } refusals[] = {
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x')},
        {"too large", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(MaxPictureBytes, 'x')},
    };
    for (const Refusal& r : refusals) {
        EXPECT_THROW(setMemberPicture(database, s("alice"), r.bytes), MemberError) << r.why;
        EXPECT_EQ(memberPicture(database, s("alice")), jpeg) << r.why;
    }
    EXPECT_THROW(setMemberPicture(database, s("nobody"), jpeg), MemberError);
    setMemberPicture(database, s("alice"), {});
    EXPECT_TRUE(memberPicture(database, s("alice")).isEmpty());
}

// Collecting 30 against a debt of 20 gives 20 − 30 = −10, a credit, and the journal row books 30
// as both cost and collected. An unknown member throws and books no row.
TEST_P(MembersTest, CollectingMoreThanTheDebtLeavesItNegative) {
    add("alice");
    setDebt("alice", 20);
    CollectDebt(database, journal, s("alice"), 30);
    EXPECT_DOUBLE_EQ(findMember(database, s("alice"))->Debt, -10);
    const QList<QSqlRecord> rows = transactions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Money Collect"));
    EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), platform::toCurrency(30));
    EXPECT_EQ(rows[0].value(s("DCollected")).toLongLong(), platform::toCurrency(30));

    EXPECT_THROW(CollectDebt(database, journal, s("nobody"), 5), MemberError);
    EXPECT_EQ(transactions().size(), 1);
}

// Amounts are rounded to four decimals: 1.23456 becomes 1.2346 (cutting off would give 1.2345),
// then 1.2346 − 0.5 = 0.7346. An unknown name neither throws nor adds a customer.
TEST_P(MembersTest, DebtAddsSignedAmountsAtFourDecimalsAndIgnoresStrangers) {
    add("alice");
    AddMemberDebt(database, s("alice"), 1.23456);
    AddMemberDebt(database, s("alice"), -0.5);
    EXPECT_DOUBLE_EQ(findMember(database, s("alice"))->Debt, 0.7346);
    AddMemberDebt(database, s("nobody"), 9);
    EXPECT_EQ(database.scalar(s("select count(*) from Customers"))->toInt(), 1);
}

} // namespace
