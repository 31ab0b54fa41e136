// Two branches of a café chain on one PostgreSQL database: two headless servers, each with its
// own home, ports and simulated PCs, share the members, the tickets and the day close. A member
// is in session at one branch at a time, money stays exact when both branches act on one member
// at once, and a database that goes away for a while loses and doubles nothing.
// Opens sockets: runs only inside scripts/netns-run.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "net/enums.h"
#include "support/postgres_server.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <memory>

namespace lanora::e2e {
namespace {

using enum net::TClientState;

const QString Pc1 = QStringLiteral("PC1");
const QString Pc2 = QStringLiteral("PC2");

QStringList words(const char* line) {
    return QString::fromUtf8(line).split(QLatin1Char(' '));
}

qint64 cents(double amount) {
    return std::llround(amount * 100);
}

// A refused login as it looks from outside: the PC starts no session for a while. A read of
// the list that fails (the test machine is busy) is read again, not taken for a session.
bool startsNoSession(Room& room, const QString& host) {
    for (int i = 0; i < 10; ++i) {
        if (stateOf(room.clients()[host]) == csRunning)
            return false;
        QThread::msleep(200);
    }
    return true;
}

class TwoBranches : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inPrivateNetwork())
            GTEST_SKIP() << NotInNamespace;
        ASSERT_TRUE(pg_.running()) << "PostgreSQL: " << qPrintable(pg_.error());
        database_ = pg_.createDatabase();
        ASSERT_FALSE(database_.isEmpty()) << "PostgreSQL: " << qPrintable(pg_.error());
        const std::pair<Room*, const char*> rooms[] = {{&uptown_, "Uptown"},
                                                       {&harbour_, "Harbour"}};
        quint32 pcs = firstPcAddress().toIPv4Address();
        for (const auto& [room, branch] : rooms) {
            ASSERT_TRUE(room->open()) << "no free port";
            room->firstPc_ = QHostAddress(pcs);
            pcs += 100; // each branch's PCs have addresses of their own, and the same names
            room->roomExtras_ = {QStringLiteral("Database=") + pg_.connectionString(database_),
                                 QStringLiteral("DatabasePasswordFile=") + pg_.passwordFile(),
                                 QStringLiteral("Branch=") + QLatin1String(branch),
                                 QStringLiteral("HourPrice=6"), QStringLiteral("RoundBy=0")};
        }
    }

    std::unique_ptr<Child> startSimulator(Room& room, int pcs) {
        auto sim = std::make_unique<Child>(simulatorProgram(), room.simulatorArguments(pcs, 500)
                                                                   << QStringLiteral("--commands"));
        sim->process().waitForStarted(ProcessWaitMs);
        return sim;
    }

    // One number the database holds, read past both servers.
    qint64 number(const QString& sql) {
        const std::optional<QString> answer = pg_.psql(database_, sql);
        EXPECT_TRUE(answer) << qPrintable(pg_.error());
        return answer ? answer->toLongLong() : -1;
    }

    // Today's business day, with a day either side whatever the hour.
    static QStringList today() {
        const QDate day = QDate::currentDate();
        return {QStringLiteral("--from"), day.addDays(-2).toString(Qt::ISODate),
                QStringLiteral("--to"), day.addDays(1).toString(Qt::ISODate)};
    }

    test::PostgresServer& pg_ = test::PostgresServer::shared();
    QString database_;
    Room uptown_;
    Room harbour_;
};

TEST_F(TwoBranches, MembersTicketsDebtAndTheDayCloseAreShared) {
    auto simUptown = startSimulator(uptown_, 2);
    auto simHarbour = startSimulator(harbour_, 2);
    auto uptown = uptown_.startServer();
    auto harbour = harbour_.startServer();
    ASSERT_TRUE(statuses({{Pc1, csFree}, {Pc2, csFree}})(
        uptown_.waitFor(statuses({{Pc1, csFree}, {Pc2, csFree}}))));
    ASSERT_TRUE(statuses({{Pc1, csFree}, {Pc2, csFree}})(
        harbour_.waitFor(statuses({{Pc1, csFree}, {Pc2, csFree}}))));

    // A member made uptown logs in at the harbour; uptown refuses her while that session runs.
    uptown_.must(words("member add alice --minutes 120"), "pw\n");
    ASSERT_EQ(Room::atPc(*simHarbour, QStringLiteral("login 1 alice pw")), QStringLiteral("ok"));
    Clients now = harbour_.waitFor(statuses({{Pc1, csRunning}}));
    ASSERT_EQ(stateOf(now[Pc1]), csRunning) << qPrintable(dump(now));
    EXPECT_EQ(now[Pc1][u"user"].toString(), QStringLiteral("alice"));
    ASSERT_EQ(Room::atPc(*simUptown, QStringLiteral("login 1 alice pw")), QStringLiteral("ok"));
    EXPECT_TRUE(startsNoSession(uptown_, Pc1)) << "alice is in session at the harbour";
    EXPECT_EQ(stateOf(uptown_.waitFor(statuses({{Pc1, csFree}}))[Pc1]), csFree);

    // A ticket sold uptown is used at the harbour: booked once, where it was sold.
    const QJsonObject sold = uptown_.must(words("ticket sell --minutes 60"));
    const QString user = sold[u"user"].toString();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_EQ(Room::atPc(*simHarbour,
                         QStringLiteral("login 2 %1 %2").arg(user, sold[u"password"].toString())),
              QStringLiteral("ok"));
    now = harbour_.waitFor(statuses({{Pc2, csRunning}}));
    ASSERT_EQ(stateOf(now[Pc2]), csRunning) << qPrintable(dump(now));
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM Transactions WHERE DOP = 9 AND "
                                    "DUserName = '%1'")
                         .arg(user)),
              1);

    // Both branches collect her debt at the same moment, twice each: exact to the cent.
    ASSERT_EQ(number(QStringLiteral("UPDATE Customers SET DDebt = DDebt + 100000 WHERE "
                                    "DUserName = 'alice' RETURNING DDebt")),
              100000);
    for (int round = 0; round < 2; ++round) {
        QProcess collectors[2];
        const Room* branches[2] = {&uptown_, &harbour_};
        for (int i = 0; i < 2; ++i)
            collectors[i].start(ctlProgram(), {QStringLiteral("--home"), branches[i]->home_.root(),
                                               QStringLiteral("member"), QStringLiteral("collect"),
                                               QStringLiteral("alice"), QStringLiteral("2.50")});
        for (QProcess& p : collectors) {
            ASSERT_TRUE(p.waitForFinished(ProcessWaitMs));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().constData();
        }
    }
    EXPECT_EQ(cents(uptown_.must(words("member show alice"))[u"debt"].toDouble()), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT DDebt FROM Customers WHERE DUserName = 'alice'")), 0);

    // Her session ends at the harbour; now uptown lets her in.
    ASSERT_EQ(Room::atPc(*simHarbour, QStringLiteral("logout 1")), QStringLiteral("ok"));
    now = harbour_.waitFor(statuses({{Pc1, csFree}}));
    ASSERT_EQ(stateOf(now[Pc1]), csFree) << qPrintable(dump(now));
    ASSERT_EQ(Room::atPc(*simUptown, QStringLiteral("login 1 alice pw")), QStringLiteral("ok"));
    now = uptown_.waitFor(statuses({{Pc1, csRunning}}));
    EXPECT_EQ(stateOf(now[Pc1]), csRunning) << qPrintable(dump(now));

    // Half an hour sold uptown.
    uptown_.must({QStringLiteral("prepaid"), Pc2, QStringLiteral("30"), QStringLiteral("--collect"),
                  QStringLiteral("3")});

    // The day close of all branches is the sum of the branches' own, to the cent.
    auto total = [&](Room& room, const QStringList& filter) {
        const QJsonObject summary = room.must(
            QStringList{QStringLiteral("report"), QStringLiteral("summary")} + today() + filter);
        return cents(summary[u"totals"][u"total"].toDouble());
    };
    const qint64 up = total(uptown_, {QStringLiteral("--branch"), QStringLiteral("Uptown")});
    const qint64 down = total(uptown_, {QStringLiteral("--branch"), QStringLiteral("Harbour")});
    EXPECT_EQ(total(uptown_, {}), up) << "a branch's own report is its own branch";
    EXPECT_EQ(total(harbour_, {}), down);
    EXPECT_EQ(total(harbour_, {QStringLiteral("--all")}), up + down);
    EXPECT_EQ(up + down, cents(number(QStringLiteral("SELECT COALESCE(SUM(DCollected), 0) FROM "
                                                     "Transactions")) /
                               10000.0))
        << "every row of the day is in one branch or the other";
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM Transactions WHERE DBranch IS NULL OR "
                                    "DBranch NOT IN ('Uptown', 'Harbour')")),
              0);
}

TEST_F(TwoBranches, TenSecondsWithoutTheDatabaseLoseAndDoubleNothing) {
    auto simUptown = startSimulator(uptown_, 2);
    auto uptown = uptown_.startServer();
    ASSERT_TRUE(statuses({{Pc1, csFree}, {Pc2, csFree}})(
        uptown_.waitFor(statuses({{Pc1, csFree}, {Pc2, csFree}}))));
    uptown_.must({QStringLiteral("login"), Pc1});
    uptown_.must({QStringLiteral("prepaid"), Pc2, QStringLiteral("60"), QStringLiteral("--collect"),
                  QStringLiteral("6")});
    const qint64 rowsBefore = number(QStringLiteral("SELECT count(*) FROM Transactions"));
    ASSERT_EQ(rowsBefore, 1);

    ASSERT_TRUE(pg_.stop());
    // The sessions go on; a money operation is refused and says why; the status says so.
    const QJsonObject refused = uptown_.ctl({QStringLiteral("addtime"), Pc2, QStringLiteral("30"),
                                             QStringLiteral("--collect"), QStringLiteral("3")});
    EXPECT_FALSE(refused[u"ok"].toBool());
    EXPECT_TRUE(
        refused[u"error"].toString().contains(QStringLiteral("database"), Qt::CaseInsensitive))
        << QJsonDocument(refused).toJson().constData();
    const QJsonObject status = uptown_.must({QStringLiteral("status")});
    EXPECT_FALSE(status[u"database"][u"reachable"].toBool())
        << QJsonDocument(status).toJson().constData();
    QThread::sleep(10);
    ASSERT_TRUE(pg_.start()) << qPrintable(pg_.error());

    // The server finds the database again by itself, and the day goes on from where it was.
    const QDeadlineTimer back(ProcessWaitMs);
    while (!uptown_.must({QStringLiteral("status")})[u"database"][u"reachable"].toBool() &&
           !back.hasExpired())
        QThread::msleep(250);
    ASSERT_TRUE(uptown_.must({QStringLiteral("status")})[u"database"][u"reachable"].toBool());
    // Both sessions ran on through the outage.
    const Clients now = uptown_.clients();
    EXPECT_EQ(stateOf(now[Pc1]), csRunning) << qPrintable(dump(now));
    EXPECT_EQ(stateOf(now[Pc2]), csRunning) << qPrintable(dump(now));
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM Transactions")), rowsBefore)
        << "the refused operation booked nothing";
    uptown_.must({QStringLiteral("addtime"), Pc2, QStringLiteral("30"), QStringLiteral("--collect"),
                  QStringLiteral("3")});
    const QJsonObject paid = uptown_.must({QStringLiteral("pay"), Pc1});
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM Transactions")), rowsBefore + 2);
    EXPECT_EQ(number(QStringLiteral("SELECT SUM(DCollected) FROM Transactions WHERE DOP <> 3")),
              (6 + 3) * 10000);
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM Transactions WHERE DOP = 3 AND "
                                    "DHostName = 'PC1'")),
              1)
        << QJsonDocument(paid).toJson().constData();
}

} // namespace
} // namespace lanora::e2e
