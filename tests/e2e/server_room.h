#pragma once

#include "child_process.h"
#include "e2e_support.h"

#include "support/temp_home.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace lanora::e2e {

// A server process and simulated PCs of this test alone: a throw-away home folder, free ports
// and this process's own PC addresses and group. Skips outside the private namespace.
class ServerRoom : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inPrivateNetwork())
            GTEST_SKIP() << NotInNamespace;
        application();
        serverUdp_ = freeUdpPort();
        clientUdp_ = freeUdpPort();
        ASSERT_NE(serverUdp_, 0);
        ASSERT_NE(clientUdp_, 0);
    }

    // `lanora-server --headless` on this home and these ports, with more settings after them.
    // No operator login is asked (DRDWay off), so the administrator runs the desk and
    // lanora-ctl acts as the administrator unless a test asks otherwise.
    QStringList serverArguments(const QStringList& settings = {}) const {
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--home"), home_.root()};
        for (const QString& setting :
             roomSettings() + QStringList{QStringLiteral("DRDWay=false")} + settings)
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
                QStringLiteral("--first-ip"),        firstPcAddress().toString(),
                QStringLiteral("--server"),          QStringLiteral("127.0.0.1:%1").arg(serverUdp_),
                QStringLiteral("--client-port"),     QString::number(clientUdp_),
                QStringLiteral("--group"),           groupAddress().toString(),
                QStringLiteral("--ping-interval"),   QString::number(pingMs),
                QStringLiteral("--online-interval"), QStringLiteral("0")};
    }

    test::TempHome home_;
    quint16 serverUdp_ = 0;
    quint16 clientUdp_ = 0;
};

} // namespace lanora::e2e
