// A server killed (SIGKILL) in the middle of a payment leaves the journal without the payment
// or with all of it, never half; started again, the same payment books everything once. The
// test stalls the server between the payment's statements with a trigger of its own on the
// cafeteria row, so no hook in the program is needed. Opens sockets: runs only inside
// scripts/netns-run.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "db/database.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "platform/paths.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QThread>

#include <functional>
#include <memory>

namespace lanora::e2e {
namespace {

constexpr int WaitMs = ProcessWaitMs;
const QString Pc1 = QStringLiteral("PC1");

using lanora::test::s;

class PaymentKill : public ServerRoom {
protected:
    std::unique_ptr<Child> startServer() const {
        return ServerRoom::startServer(
            {s("HourPrice=6"), s("MinimalCost=0"), s("RoundBy=0"), s("VatValue=0")});
    }

    // A guest on PC1 for an hour, with two cafeteria lines booked on the PC.
    void sessionWithOrders(db::Database& db) {
        must({s("login"), Pc1});
        const QDateTime began = QDateTime::currentDateTime().addSecs(-60 * 60);
        must({s("starttime"), Pc1, began.toString(s("yyyy-MM-dd hh:mm:ss"))});
        const Clients now = waitFor([](const Clients& c) {
            return c[Pc1][u"status"].toInt() == 0 && c[Pc1][u"price"].toDouble() >= 6.0;
        });
        ASSERT_GE(now[Pc1][u"price"].toDouble(), 6.0) << qPrintable(dump(now));
        const double today = platform::toTDateTime(QDateTime::currentDateTime());
        // The server's lines: its branch is the host name, no Branch being set.
        for (const auto& [item, cost] : {std::pair{"Tea", 1.50}, std::pair{"Cake", 2.25}})
            db.exec(s("insert into Orders (DUser, DItem, DQty, DCost, DPayed, DDate, DTime, "
                      "DType, DCashier, DBranch) values (:U, :I, 1, :C, :P, :D, :T, 1, 'admin', "
                      ":B)"),
                    {{s("U"), Pc1},
                     {s("B"), QSysInfo::machineHostName()},
                     {s("I"), s(item)},
                     {s("C"), platform::toCurrency(cost)},
                     {s("P"), false},
                     {s("D"), double(qint64(today))},
                     {s("T"), today}});
    }

    // How much of PC1's payment the database holds.
    struct Booked {
        int usage = 0;      // the session's row
        int cafeteria = 0;  // the cafeteria row
        int paidOrders = 0; // of the two lines
    };
    static Booked booked(db::Database& db) {
        auto count = [&](const char* sql) { return db.scalar(s(sql))->toInt(); };
        return {count("select count(*) from Transactions where DOP = 3 and DHostName = 'PC1'"),
                count("select count(*) from Transactions where DOP = 4 and DHostName = 'PC1'"),
                count("select count(*) from Orders where DUser = 'PC1' and DPayed = 1")};
    }

    // True while another connection holds the database's write lock.
    static bool writeLocked(db::Database& probe) {
        try {
            probe.exec(s("BEGIN IMMEDIATE"));
        } catch (const db::DbError&) {
            return true;
        }
        probe.exec(s("ROLLBACK"));
        return false;
    }
};

TEST_F(PaymentKill, AKilledPaymentIsInTheJournalWholeOrNotAtAll) {
    std::unique_ptr<Child> sim =
        std::make_unique<Child>(simulatorProgram(), simulatorArguments(1, 500));
    ASSERT_TRUE(sim->process().waitForStarted(WaitMs));
    std::unique_ptr<Child> server = startServer();
    ASSERT_EQ(waitFor(statuses({{Pc1, net::TClientState::csFree}}))[Pc1][u"status"].toInt(), 1);

    const QString file = home_.file(platform::files::Database);
    db::Database db(file);
    db.open();
    sessionWithOrders(db);
    if (HasFatalFailure())
        return;

    // The cafeteria row, the payment's second statement, takes minutes to write: a trigger
    // counts a cross join of three tables of 2000 rows each.
    db.exec(s("CREATE TABLE stall (x INTEGER)"));
    db.exec(s("INSERT INTO stall WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
              "WHERE x < 2000) SELECT x FROM n"));
    db.exec(s("CREATE TRIGGER stall_cafeteria BEFORE INSERT ON Transactions WHEN NEW.DOP = 4 "
              "BEGIN SELECT count(*) FROM stall a, stall b, stall c; END"));

    QProcess pay;
    pay.start(ctlProgram(), {s("--home"), home_.root(), s("pay"), Pc1});
    ASSERT_TRUE(pay.waitForStarted(WaitMs));

    // The server is inside the payment once it holds the write lock for good: the usage row
    // is written and the cafeteria row is being written.
    db::Database probe(file);
    probe.open();
    probe.exec(s("PRAGMA busy_timeout = 0"));
    const QDeadlineTimer deadline(WaitMs);
    int lockedPolls = 0;
    while (lockedPolls < 10 && !deadline.hasExpired()) {
        lockedPolls = writeLocked(probe) ? lockedPolls + 1 : 0;
        QThread::msleep(50);
    }
    ASSERT_EQ(lockedPolls, 10) << "the server never got stuck in the payment";

    server->process().kill();
    ASSERT_TRUE(server->process().waitForFinished(WaitMs));
    pay.waitForFinished(WaitMs);
    EXPECT_NE(pay.exitCode(), 0) << "the payment was never answered";

    const Booked killed = booked(db);
    EXPECT_EQ(killed.usage, killed.cafeteria) << "the rows of one payment land together";
    EXPECT_EQ(killed.paidOrders, killed.usage == 0 ? 0 : 2)
        << "the orders are paid exactly when the usage row exists";
    EXPECT_LE(killed.usage, 1);

    // Started again, the session is still owed, and paying it books everything once.
    db.exec(s("DROP TRIGGER stall_cafeteria"));
    server = startServer();
    const Clients back = waitFor([](const Clients& c) {
        return c[Pc1][u"status"].toInt() == 0 && c[Pc1][u"price"].toDouble() > 0;
    });
    if (killed.usage == 0) {
        ASSERT_GE(back[Pc1][u"price"].toDouble(), 6.0) << qPrintable(dump(back));
        must({s("pay"), Pc1});
    }
    const Booked paid = booked(db);
    EXPECT_EQ(paid.usage, 1);
    EXPECT_EQ(paid.cafeteria, 1);
    EXPECT_EQ(paid.paidOrders, 2);
    EXPECT_EQ(db.scalar(s("select coalesce(sum(DCost), 0) from Transactions where DOP = 4"))
                  ->toLongLong(),
              platform::toCurrency(3.75));
}

} // namespace
} // namespace lanora::e2e
