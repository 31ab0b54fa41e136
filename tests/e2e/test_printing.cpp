// Print monitoring against a real print server: a simulated PC's job is held until the desk
// answers through lanora-ctl, an allowed job prints and its pages are owed by the PC and paid
// with its session, a refused one is cancelled and costs nothing. Opens sockets: runs only
// inside scripts/netns-run, with a print server of the test's own.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "net/enums.h"
#include "support/print_server.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <memory>

namespace lanora::e2e {
namespace {

using enum net::TClientState;
using test::PrintServer;

const QString Pc3 = QStringLiteral("PC3");

QStringList words(const QString& line) {
    return line.split(QLatin1Char(' '));
}

class Printing : public ServerRoom {
protected:
    void SetUp() override {
        ServerRoom::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(printServer.start()) << qPrintable(printServer.error());
        // The server finds the print server the way any program of this machine does.
        qputenv("CUPS_SERVER", printServer.socketPath().toUtf8());
    }
    void TearDown() override { qunsetenv("CUPS_SERVER"); }

    // The job a PC's "print" command of `pages` pages submitted, from the simulator's line.
    static int submitted(Child& sim, const QString& host, int pages) {
        const QRegularExpression line(
            QStringLiteral("%1 print %2 pages: job (\\d+)").arg(host).arg(pages));
        const QDeadlineTimer deadline(ProcessWaitMs);
        while (!deadline.hasExpired()) {
            const auto match = line.match(sim.errors());
            if (match.hasMatch())
                return match.captured(1).toInt();
            sim.process().waitForReadyRead(100);
        }
        return 0;
    }
    // The jobs waiting for an answer once one of `job` is among them.
    QJsonArray waitingWith(int job) const {
        const QDeadlineTimer deadline(ProcessWaitMs);
        QJsonArray waiting;
        do {
            waiting = must({QStringLiteral("print"), QStringLiteral("jobs")})[u"waiting"].toArray();
            for (const QJsonValue& w : waiting)
                if (w[u"job"].toInt() == job)
                    return waiting;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return waiting;
    }
    QJsonArray unpaidLines() const {
        return must(words(QStringLiteral("orders --unpaid --owner PC3")))[u"lines"].toArray();
    }

    PrintServer printServer;
};

TEST_F(Printing, AHeldJobPrintsWhenAllowedAndIsPaidWithTheSession) {
    auto sim = std::make_unique<Child>(
        simulatorProgram(), simulatorArguments(3, 500)
                                << QStringLiteral("--commands") << QStringLiteral("--print-server")
                                << printServer.address() << QStringLiteral("--print-queue")
                                << PrintServer::Queue);
    sim->process().waitForStarted(ProcessWaitMs);
    std::unique_ptr<Child> server =
        startServer({QStringLiteral("PrinterInfo=%1").arg(PrintServer::Queue),
                     QStringLiteral("PrintMonitor=1"), QStringLiteral("PrintPrice=0.25"),
                     QStringLiteral("PrintConfirm=1"), QStringLiteral("HourPrice=6"),
                     QStringLiteral("RoundBy=0"), QStringLiteral("MinimalCost=1")});
    Clients now = waitFor(statuses({{Pc3, csFree}}));
    ASSERT_EQ(stateOf(now[Pc3]), csFree) << qPrintable(dump(now));
    const QJsonObject status = must({QStringLiteral("status")});
    EXPECT_TRUE(status[u"printMonitor"][u"monitoring"].toBool());
    must(words(QStringLiteral("login PC3")));

    ASSERT_EQ(atPc(*sim, QStringLiteral("print 3 4")), QStringLiteral("ok"));
    const int allowed = submitted(*sim, Pc3, 4);
    ASSERT_GT(allowed, 0) << qPrintable(sim->errors());
    QJsonArray waiting = waitingWith(allowed);
    ASSERT_EQ(waiting.size(), 1) << qPrintable(server->errors());
    EXPECT_EQ(waiting[0][u"host"].toString(), Pc3);
    EXPECT_EQ(waiting[0][u"pages"].toInt(), 4);
    EXPECT_TRUE(unpaidLines().isEmpty()) << "nothing is owed before the desk allows the job";

    must({QStringLiteral("print"), QStringLiteral("allow"), QString::number(allowed)});
    const QDeadlineTimer deadline(ProcessWaitMs);
    QJsonArray lines;
    while (lines.isEmpty() && !deadline.hasExpired()) {
        lines = unpaidLines();
        QThread::msleep(100);
    }
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][u"item"].toString(), QStringLiteral("Print"));
    EXPECT_EQ(lines[0][u"quantity"].toInt(), 4);
    EXPECT_DOUBLE_EQ(lines[0][u"total"].toDouble(), 1.00);

    // A second job is refused: cancelled at the print server, and owed by nobody.
    ASSERT_EQ(atPc(*sim, QStringLiteral("print 3 2")), QStringLiteral("ok"));
    const int refused = submitted(*sim, Pc3, 2);
    ASSERT_GT(refused, allowed);
    ASSERT_EQ(waitingWith(refused).size(), 1);
    must({QStringLiteral("print"), QStringLiteral("refuse"), QString::number(refused)});
    const QJsonObject again =
        ctl({QStringLiteral("print"), QStringLiteral("allow"), QString::number(refused)});
    EXPECT_FALSE(again[u"ok"].toBool()) << "a refused job is answered for good";
    QThread::msleep(2500); // a few more looks at the queue
    EXPECT_EQ(unpaidLines().size(), 1);

    // The print line is paid with the session, as a cafeteria line is.
    now = waitFor([](const Clients& c) { return c[Pc3][u"price"].toDouble() > 0; });
    must(words(QStringLiteral("pay PC3")));
    double printed = 0;
    for (const QJsonValue& t : must({QStringLiteral("transactions")})[u"transactions"].toArray())
        if (t[u"host"].toString() == Pc3 && t[u"op"].toInt() == 4)
            printed += t[u"cost"].toDouble();
    EXPECT_DOUBLE_EQ(printed, 1.00);
    EXPECT_TRUE(unpaidLines().isEmpty());
}

} // namespace
} // namespace lanora::e2e
