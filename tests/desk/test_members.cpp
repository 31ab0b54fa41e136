// Member accounts: stored passwords, new members, time and debts. The hub is created but never
// started. Run under scripts/netns-run like every hub test.

#include "db/database.h"
#include "desk/journal.h"
#include "desk/members.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"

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

class MembersTest : public ::testing::Test {
protected:
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    db::Database database{db::Database::defaultFile(home.home())};
    server::TVornClass hub{clock, home.home()};
    TransactionJournal journal{database, clock, [] { return s("desk"); }};

    void SetUp() override { database.open(); }

    void add(const char* name, const char* password = "pw") {
        NewMember m;
        m.UserName = s(name);
        m.Password = s(password);
        addMember(database, clock, false, m);
    }
    void setDebt(const char* name, double debt) {
        database.exec(s("update Customers set DDebt = :D where DUserName = :U"),
                      {{s("D"), platform::toCurrency(debt)}, {s("U"), s(name)}});
    }
    QList<QSqlRecord> transactions() {
        return database.rows(s("select * from Transactions order by DID"));
    }
};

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
    for (const Case& c : cases)
        EXPECT_EQ(memberPasswordMatches(stored, s(c.typed), c.caseSensitive), c.matches)
            << c.typed << " case-sensitive " << c.caseSensitive;
    // A password kept in the clear, or nothing, is no stored form.
    EXPECT_FALSE(memberPasswordMatches(s("Secret7"), s("Secret7"), true));
    EXPECT_FALSE(memberPasswordMatches(QString(), QString(), false));
}

TEST_F(MembersTest, NewMemberTakesTheDefaultsAndAUniqueName) {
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
    EXPECT_EQ(alice->CreateDate, platform::encodeDate(2026, 5, 9));
    EXPECT_TRUE(memberPasswordMatches(alice->PasswordHash, s("pw"), true));
    EXPECT_TRUE(CheckUsername(database, s("Alice")));
    EXPECT_FALSE(CheckUsername(database, s("alice"))); // the check itself is exact

    m.UserName = s("bob");
    addMember(database, clock, false, m);
    EXPECT_EQ(findMember(database, s("bob"))->PriceType, int(net::poStandard));

    m.UserName = s("çağla");
    addMember(database, clock, false, m);

    struct Refusal {
        const char* name;
        const char* password;
        const char* reason;
    } refusals[] = {
        {"ALICE", "x", "Username already exists"},
        {"Bob", "x", "Username already exists"},
        {"ÇAĞLA", "x", "Username already exists"}, // letter case beyond ASCII
        {"Çağla", "x", "Username already exists"},
        {"   ", "x", "Username or password field must not be empty."},
        {"carol", "  ", "Username or password field must not be empty."},
    };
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
    EXPECT_EQ(database.scalar(s("select count(*) from Customers"))->toInt(), 3);
}

TEST_F(MembersTest, AddedTimeRaisesTheBalanceRecordsTheSaleAndOwesTheShortfall) {
    add("alice");
    database.exec(s("update Customers set DRemainTime = 15"));
    sessions::TVornClient* pc = hub.VornClients().Add(s("PC1"));
    pc->setStatus(csRunning);
    pc->setUser(s("alice"));
    pc->setAccountType(net::atMember);
    pc->setTotalTime(15);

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
    ASSERT_TRUE(AddMemberTime(database, journal, &hub.VornClients(), s("alice"), -30, 0, 0));
    EXPECT_EQ(findMember(database, s("alice"))->RemainTime, 45);
    EXPECT_EQ(pc->TotalTime(), 75);
    EXPECT_DOUBLE_EQ(findMember(database, s("alice"))->Debt, 2);

    EXPECT_FALSE(AddMemberTime(database, journal, &hub.VornClients(), s("nobody"), 60, 5, 0));
    EXPECT_EQ(transactions().size(), 2);

    // 5 minutes at 1.00 an hour cost what the cashier is shown and takes: 0.08, no debt of
    // 0.0033 left behind.
    ASSERT_TRUE(AddMemberTime(database, journal, nullptr, s("alice"), 5, 5 * 1.00 / 60, 0.08));
    EXPECT_DOUBLE_EQ(findMember(database, s("alice"))->Debt, 2);
    EXPECT_EQ(transactions().last().value(s("DCost")).toLongLong(), platform::toCurrency(0.08));
}

TEST_F(MembersTest, CollectingMoreThanTheDebtLeavesItNegative) {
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

TEST_F(MembersTest, DebtAddsSignedAmountsAtFourDecimalsAndIgnoresStrangers) {
    add("alice");
    AddMemberDebt(database, s("alice"), 1.23456);
    AddMemberDebt(database, s("alice"), -0.5);
    EXPECT_DOUBLE_EQ(findMember(database, s("alice"))->Debt, 0.7346);
    AddMemberDebt(database, s("nobody"), 9);
    EXPECT_EQ(database.scalar(s("select count(*) from Customers"))->toInt(), 1);
}

} // namespace
