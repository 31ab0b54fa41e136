#pragma once

#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"

#include "support/temp_home.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

namespace lanora::e2e {

// A server process and simulated PCs of their own: a throw-away home folder, free ports and
// a range of PC addresses. A test may hold several, as a café chain has several branches.
class Room {
public:
    // Takes free ports; false when the system has none.
    bool open() {
        application();
        serverUdp_ = freeUdpPort();
        clientUdp_ = freeUdpPort();
        return serverUdp_ != 0 && clientUdp_ != 0;
    }

    // `lanora-server --headless` on this home and these ports, with more settings after them.
    // No operator login is asked (DRDWay off), so the administrator runs the desk and
    // lanora-ctl acts as the administrator unless a test asks otherwise.
    QStringList serverArguments(const QStringList& settings = {}) const {
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--home"), home_.root()};
        for (const QString& setting :
             roomSettings() + QStringList{QStringLiteral("DRDWay=false")} + roomExtras_ + settings)
            args << QStringLiteral("--set") << setting;
        return args;
    }

    // The settings that put a server on this room's ports and group.
    QStringList roomSettings() const {
        return networkSettings(serverUdp_, clientUdp_, freeTcpPort());
    }

    // `lanora-clientsim` with `pcs` PCs reporting to this server every `pingMs` (0: never).
    QStringList simulatorArguments(int pcs, int pingMs) const {
        return {QStringLiteral("--count"),           QString::number(pcs),
                QStringLiteral("--first-ip"),        firstPc_.toString(),
                QStringLiteral("--server"),          QStringLiteral("127.0.0.1:%1").arg(serverUdp_),
                QStringLiteral("--client-port"),     QString::number(clientUdp_),
                QStringLiteral("--group"),           groupAddress().toString(),
                QStringLiteral("--ping-interval"),   QString::number(pingMs),
                QStringLiteral("--online-interval"), QStringLiteral("0")};
    }

    // The headless server on this room, started and running, with more settings.
    std::unique_ptr<Child> startServer(const QStringList& settings = {}) const {
        auto server = std::make_unique<Child>(serverProgram(), serverArguments(settings));
        if (!server->waitForError(QStringLiteral("running")))
            ADD_FAILURE() << "server did not start: " << qPrintable(server->errors());
        return server;
    }

    // lanora-ctl as the operator types it, with `input` on its standard input; the answer,
    // with "exit" set to its exit code.
    QJsonObject ctl(const QStringList& words, const QByteArray& input = {}) const {
        QProcess p;
        p.start(ctlProgram(), QStringList{QStringLiteral("--home"), home_.root()} + words);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(ProcessWaitMs))
            return {};
        QJsonObject answer = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        answer.insert(QStringLiteral("exit"), p.exitCode());
        return answer;
    }

    // A command that must succeed; a refusal fails the test with the server's reason.
    QJsonObject must(const QStringList& words, const QByteArray& input = {}) const {
        const QJsonObject answer = ctl(words, input);
        EXPECT_TRUE(answer[u"ok"].toBool() && answer[u"exit"].toInt(-1) == 0)
            << qPrintable(words.join(QLatin1Char(' '))) << " -> "
            << QJsonDocument(answer).toJson(QJsonDocument::Compact).constData();
        return answer;
    }

    // What a customer does at a PC of a simulator started with --commands; the simulator
    // answers each line with "ok" or an error.
    static QString atPc(Child& sim, const QString& line) {
        QProcess& p = sim.process();
        p.write(line.toUtf8() + '\n');
        const QDeadlineTimer deadline(ProcessWaitMs);
        while (!p.canReadLine() && !deadline.hasExpired()) {
            p.setReadChannel(QProcess::StandardOutput);
            p.waitForReadyRead(100);
        }
        p.setReadChannel(QProcess::StandardOutput);
        const QString answer = QString::fromUtf8(p.readLine()).trimmed();
        p.setReadChannel(QProcess::StandardError);
        return answer;
    }

    Clients clients() const { return clientsByHost(ctl({QStringLiteral("clients")})); }
    Clients waitFor(const std::function<bool(const Clients&)>& wanted) const {
        return waitForClients([this] { return clients(); }, wanted);
    }

    test::TempHome home_;
    quint16 serverUdp_ = 0;
    quint16 clientUdp_ = 0;
    QHostAddress firstPc_ = firstPcAddress();
    QStringList roomExtras_; // settings of every server started in this room
};

// One room for a test alone. Skips outside the private namespace.
class ServerRoom : public ::testing::Test, public Room {
protected:
    void SetUp() override {
        if (!inPrivateNetwork())
            GTEST_SKIP() << NotInNamespace;
        ASSERT_TRUE(open()) << "no free port";
    }
};

} // namespace lanora::e2e
