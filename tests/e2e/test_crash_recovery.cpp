// A server killed in the middle of the day loses no session: started again on the same home
// folder it lists every session as unreachable and picks each up when its PC speaks again.
// Opens sockets: runs only inside scripts/netns-run.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "net/enums.h"
#include "platform/paths.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>

namespace lanora::e2e {
namespace {

using enum net::TClientState;

constexpr int WaitMs = ProcessWaitMs;

// Fixture that runs the server and the simulator as separate processes. Because they are separate,
// the server can be killed and started again while the simulated PCs are held still.
class CrashRecovery : public ServerRoom {
protected:
    // Each call starts a new server process with HourPrice=6. That price is why the prepaid hour
    // below costs 6.0.
    std::unique_ptr<Child> startServer() {
        return std::make_unique<Child>(serverProgram(),
                                       serverArguments({QStringLiteral("HourPrice=6")}));
    }

    std::unique_ptr<Child> startSimulator(int pcs) {
        return std::make_unique<Child>(simulatorProgram(), simulatorArguments(pcs, 500));
    }

    // One request on the control socket, as lanora-ctl sends it.
    QJsonObject request(const QString& cmd, const QStringList& args = {},
                        const QJsonObject& flags = {}) {
        // The flags go in first, so "cmd" and "args" overwrite any flag of the same name.
        QJsonObject json = flags;
        json.insert(QStringLiteral("cmd"), cmd);
        json.insert(QStringLiteral("args"), QJsonArray::fromStringList(args));
        QLocalSocket socket;
        // A fresh connection is made for every request. If it fails within WaitMs, the result is
        // an empty object, so a check of [u"ok"] reads false and the test fails instead of
        // hanging.
        socket.connectToServer(home_.file(platform::files::ControlSocket));
        if (!socket.waitForConnected(WaitMs))
            return {};
        // The request is compact JSON ended by a newline, so the server reads exactly one line per
        // request.
        socket.write(QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n');
        const QDeadlineTimer deadline(WaitMs);
        // Waits in 100 ms steps until a whole reply line has arrived or WaitMs runs out. After a
        // timeout, readLine yields an incomplete line, which fromJson cannot parse, so the result
        // is an empty object.
        while (!socket.canReadLine() && !deadline.hasExpired())
            socket.waitForReadyRead(100);
        return QJsonDocument::fromJson(socket.readLine()).object();
    }

    Clients clients() { return clientsByHost(request(QStringLiteral("clients"))); }

    Clients waitFor(const std::function<bool(const Clients&)>& wanted) {
        // Hands waitForClients a fresh clients() query for each look at the list.
        return e2e::waitForClients([this] { return clients(); }, wanted);
    }

    static qint64 bought(const QJsonObject& c) {
        // Used plus remaining minutes is what was sold, whatever the share already spent: 60 for
        // PC2's prepaid hour, and 90 once addtime adds 30.
        return c[u"usedMinutes"].toInteger() + c[u"remainMinutes"].toInteger();
    }
};

const QString Pc1 = QStringLiteral("PC1"); // play and pay
const QString Pc2 = QStringLiteral("PC2"); // prepaid, 60 minutes
const QString Pc3 = QStringLiteral("PC3"); // play and pay, paused
const QString Pc4 = QStringLiteral("PC4"); // free

TEST_F(CrashRecovery, EverySessionSurvivesAKilledServerAndContinuesWhenItsPcReports) {
    std::unique_ptr<Child> simulator = startSimulator(4);
    ASSERT_TRUE(simulator->process().waitForStarted(WaitMs));
    std::unique_ptr<Child> server = startServer();
    ASSERT_TRUE(server->waitForError(QStringLiteral("running"))) << qPrintable(server->errors());
    // All four PCs must be listed as free before any session starts.
    Clients now = waitFor(statuses({{Pc1, csFree}, {Pc2, csFree}, {Pc3, csFree}, {Pc4, csFree}}));
    ASSERT_EQ(now.size(), 4) << qPrintable(dump(now));

    // Sessions of several kinds; a command on a PC in the wrong state changes nothing.
    ASSERT_TRUE(request(QStringLiteral("login"), {Pc1})[u"ok"].toBool());
    const QJsonObject sale = request(QStringLiteral("prepaid"), {Pc2, QStringLiteral("60")});
    ASSERT_TRUE(sale[u"ok"].toBool()) << qPrintable(sale[u"error"].toString());
    EXPECT_DOUBLE_EQ(sale[u"cost"].toDouble(), 6.0); // an hour at the hour price
    ASSERT_TRUE(request(QStringLiteral("login"), {Pc3})[u"ok"].toBool());
    // PC3 must be running before it is paused.
    ASSERT_EQ(stateOf(waitFor(statuses({{Pc3, csRunning}}))[Pc3]), csRunning);
    ASSERT_TRUE(request(QStringLiteral("pause"), {Pc3})[u"ok"].toBool());
    const Clients before =
        waitFor(statuses({{Pc1, csRunning}, {Pc2, csRunning}, {Pc3, csPaused}, {Pc4, csFree}}));
    ASSERT_TRUE(statuses({{Pc1, csRunning}, {Pc2, csRunning}, {Pc3, csPaused}})(before))
        << qPrintable(dump(before));
    struct Refusal {
        const char* cmd;
        QString host;
    };
    // Each command meets a PC in the wrong state: PC3 is already paused, PC1 is running, PC2 is
    // already logged in, PC4 has no session, and PC1 is not in a state relogin accepts. The reply
    // must refuse and name the host at the start of its error. toBool(true) makes a missing "ok"
    // count as acceptance, so the check fails.
    for (const Refusal& r : {Refusal{"pause", Pc3}, Refusal{"resume", Pc1}, Refusal{"login", Pc2},
                             Refusal{"logout", Pc4}, Refusal{"relogin", Pc1}}) {
        const QJsonObject answer = request(QString::fromLatin1(r.cmd), {r.host});
        EXPECT_FALSE(answer[u"ok"].toBool(true)) << r.cmd << " " << qPrintable(r.host);
        EXPECT_TRUE(answer[u"error"].toString().startsWith(r.host)) << r.cmd;
    }
    EXPECT_EQ(before[Pc1][u"accountType"].toInt(), int(net::atAnonymous));
    EXPECT_EQ(before[Pc2][u"accountType"].toInt(), int(net::atPrePaid));
    EXPECT_EQ(bought(before[Pc2]), 60);

    // The crash: the PCs are frozen first, so the restarted server cannot hear them yet.
    simulator->signal(SIGSTOP);
    // QProcess::kill sends SIGKILL on Unix, so the server gets no chance to save anything as it
    // exits.
    server->process().kill();
    ASSERT_TRUE(server->process().waitForFinished(WaitMs));
    server = startServer();
    ASSERT_TRUE(server->waitForError(QStringLiteral("running"))) << qPrintable(server->errors());

    // This is read once, while the PCs are still stopped. Each session must be listed as
    // unreachable and keep its account type, start time and user.
    const Clients restored = clients();
    for (const QString& host : {Pc1, Pc2, Pc3}) {
        ASSERT_TRUE(restored.contains(host)) << qPrintable(dump(restored));
        const QJsonObject& was = before[host];
        const QJsonObject& is = restored[host];
        EXPECT_EQ(stateOf(is), csUnreachable) << qPrintable(host);
        EXPECT_EQ(is[u"accountType"], was[u"accountType"]) << qPrintable(host);
        EXPECT_EQ(is[u"startTime"], was[u"startTime"]) << qPrintable(host);
        EXPECT_EQ(is[u"user"], was[u"user"]) << qPrintable(host);
    }
    EXPECT_EQ(bought(restored[Pc2]), 60) << qPrintable(dump(restored));

    // The PCs speak again: each session runs on where it was.
    simulator->signal(SIGCONT);
    const Clients after = waitFor(statuses({{Pc1, csRunning}, {Pc2, csRunning}, {Pc3, csPaused}}));
    ASSERT_TRUE(statuses({{Pc1, csRunning}, {Pc2, csRunning}, {Pc3, csPaused}})(after))
        << qPrintable(dump(after));
    for (const QString& host : {Pc1, Pc2, Pc3}) {
        const QJsonObject& was = before[host];
        const QJsonObject& is = after[host];
        EXPECT_EQ(is[u"accountType"], was[u"accountType"]) << qPrintable(host);
        EXPECT_EQ(is[u"startTime"], was[u"startTime"]) << qPrintable(host);
        // Used minutes may only grow; a session reset by the restart would start again from zero.
        EXPECT_GE(is[u"usedMinutes"].toInteger(), was[u"usedMinutes"].toInteger())
            << qPrintable(host);
    }
    EXPECT_EQ(bought(after[Pc2]), 60) << qPrintable(dump(after));

    // ... and takes the front desk's commands as before the crash.
    ASSERT_TRUE(request(QStringLiteral("addtime"), {Pc2, QStringLiteral("30")})[u"ok"].toBool());
    // Resume was refused for PC1 before the crash because PC1 was running. PC3 is paused, so here
    // it must succeed.
    ASSERT_TRUE(request(QStringLiteral("resume"), {Pc3})[u"ok"].toBool());
    const Clients resumed = waitFor(statuses({{Pc3, csRunning}}));
    EXPECT_EQ(stateOf(resumed[Pc3]), csRunning) << qPrintable(dump(resumed));
    EXPECT_EQ(bought(resumed[Pc2]), 90) << qPrintable(dump(resumed));
}

} // namespace
} // namespace lanora::e2e
