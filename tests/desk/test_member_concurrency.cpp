// Two branches acting on one member at the same moment. Each branch is a thread with its own
// connection to one PostgreSQL database (the engine several branches share), and whatever
// way their statements interleave, the member's debt, balance, ticket and session come out
// exact.

#include "db/database.h"
#include "db/db_error.h"
#include "desk/journal.h"
#include "desk/member_sessions.h"
#include "desk/members.h"
#include "desk/tickets.h"
#include "platform/datetime.h"
#include "platform/money.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

using namespace lanora;
using namespace lanora::desk;
using platform::toCurrency;

namespace {

using lanora::test::s;

constexpr int Rounds = 100;

// One branch's server: its own connection, clock and journal, made in its own thread.
struct Branch {
    Branch(const db::DatabaseTarget& target, int index)
        : index(index), name(index == 0 ? s("A") : s("B")), db(target) {
        db.open();
    }
    int index;
    QString name;
    db::Database db;
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    TransactionJournal journal{db, clock, [this] { return name; }};
};

class MemberConcurrency : public ::testing::Test {
protected:
    test::TempHome home;
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    db::DatabaseTarget target = test::testDatabase(test::TestEngine::Postgres, home);
    db::Database database{target};

    void SetUp() override { database.open(); }

    void member(const QString& name, int minutes) {
        NewMember m;
        m.UserName = name;
        m.Password = s("pw");
        m.RemainTime = minutes;
        addMember(database, clock, false, m);
    }

    // Runs `work(branch, round)` for every round on both branches at once: the two threads
    // start together and each round of one races the same round of the other.
    void race(const std::function<void(Branch&, int)>& work) {
        std::atomic<int> ready{0};
        std::string failures[2];
        auto run = [&](int index) {
            try {
                Branch branch(target, index);
                ++ready;
                while (ready.load() < 2)
                    std::this_thread::yield();
                for (int round = 0; round < Rounds; ++round)
                    work(branch, round);
            } catch (const std::exception& e) {
                failures[index] = e.what();
            }
        };
        std::thread a(run, 0);
        std::thread b(run, 1);
        a.join();
        b.join();
        EXPECT_EQ(failures[0], "");
        EXPECT_EQ(failures[1], "");
    }

    Member row(const char* name) { return *findMember(database, s(name)); }
    int count(const QString& sql) { return database.scalar(sql)->toInt(); }
};

TEST_F(MemberConcurrency, DebtIsExactWhenTwoBranchesCollectAndSellOnCreditAtOnce) {
    member(s("alice"), 10);
    race([](Branch& b, int) {
        CollectDebt(b.db, b.journal, s("alice"), 1.00);
        // A minute sold for 0.75 and nothing paid: the shortfall goes on her debt.
        AddMemberTime(b.db, b.journal, nullptr, s("alice"), 1, 0.75, 0);
    });
    const Member alice = row("alice");
    EXPECT_EQ(toCurrency(alice.Debt), toCurrency(2 * Rounds * (0.75 - 1.00)));
    EXPECT_EQ(alice.RemainTime, 10 + 2 * Rounds);
    EXPECT_EQ(count(s("select count(*) from Transactions where DUserName = 'alice'")), 4 * Rounds);
}

TEST_F(MemberConcurrency, MinutesTakenAwayAtOnceNeverTakeTheBalanceBelowZero) {
    member(s("alice"), Rounds);
    std::atomic<int> taken{0}, refused{0};
    race([&](Branch& b, int) {
        try {
            AddMemberTime(b.db, b.journal, nullptr, s("alice"), -1, 0, 0);
            ++taken;
        } catch (const MemberError&) {
            ++refused;
        }
    });
    EXPECT_EQ(taken.load(), Rounds);
    EXPECT_EQ(refused.load(), Rounds);
    EXPECT_EQ(row("alice").RemainTime, 0);
    EXPECT_EQ(count(s("select count(*) from Transactions")), Rounds);
}

TEST_F(MemberConcurrency, UsageAtOneBranchAndMinutesSoldAtAnotherBothReachTheBalance) {
    member(s("alice"), 500);
    race([](Branch& b, int round) {
        if (b.index == 0) {
            // A prepaid session at branch A reports a minute more each round.
            MemberUsage usage;
            usage.name = s("alice");
            usage.usedMinutes = round + 1;
            usage.prepaid = true;
            recordMemberUsage(b.db, usage);
        } else {
            AddMemberTime(b.db, b.journal, nullptr, s("alice"), 2, 0, 0);
        }
    });
    const Member alice = row("alice");
    EXPECT_EQ(alice.UsedTime, Rounds);
    EXPECT_EQ(alice.RemainTime, 500 - Rounds + 2 * Rounds);
}

TEST_F(MemberConcurrency, ATicketLoggedInAtTwoBranchesAtOnceIsSoldOnce) {
    QStringList tickets;
    for (int i = 0; i < Rounds; ++i) {
        TTicketRecord t;
        t.Username = s("TK%1").arg(i, 3, 10, QLatin1Char('0'));
        t.Password = s("PW");
        t.RemainTime = 60;
        t.Cost = 2.5;
        AddTicket(database, clock, t, false);
        tickets << t.Username;
    }
    std::atomic<int> sold{0};
    race([&](Branch& b, int round) {
        // Each branch read the ticket as unused when its customer typed it in.
        const Member ticket = *findMember(b.db, tickets.at(round));
        if (sellTicketAtFirstUse(b.db, b.journal, b.clock, ticket))
            ++sold;
    });
    EXPECT_EQ(sold.load(), Rounds);
    EXPECT_EQ(count(s("select count(*) from Transactions where DOP = 9")), Rounds);
    EXPECT_EQ(count(s("select count(distinct DUserName) from Transactions where DOP = 9")), Rounds);
}

TEST_F(MemberConcurrency, OfTwoBranchesLoggingAMemberInAtOnceExactlyOneHasHer) {
    // Rows of their own, without the slow password hashes of a real sign-up.
    for (int i = 0; i < Rounds; ++i)
        database.exec(s("insert into Customers (DUserName, DNameKey) values (:U, :K)"),
                      {{s("U"), s("m%1").arg(i)}, {s("K"), s("M%1").arg(i)}});
    std::atomic<int> wins[Rounds] = {};
    race([&](Branch& b, int round) {
        if (claimMemberSession(b.db, s("m%1").arg(round), b.name, s("PC1"), b.clock.now()))
            wins[round] += b.index == 0 ? 1 : 100;
    });
    for (int i = 0; i < Rounds; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(wins[i] == 1 || wins[i] == 100) << wins[i];
        const auto place = memberSessionPlace(database, s("M%1").arg(i));
        ASSERT_TRUE(place);
        EXPECT_EQ(place->branch, wins[i] == 1 ? s("A") : s("B"));
    }
}

} // namespace
