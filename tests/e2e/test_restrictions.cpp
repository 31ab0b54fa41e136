// Client restrictions on the real server with the simulator as the client PCs: a forbidden
// window title reported by a PC, restriction sets fetched by the PCs byte for byte, a PC's own
// set read back, and the web filter's rules handed to PCs the server sees for the first time.
// Opens sockets: runs only inside scripts/netns-run.
#include "server_room.h"

#include "net/restriction_record.h"
#include "settings/records.h"

#include "support/text.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lanora::e2e {
namespace {

using lanora::test::s;
using enum net::TClientState;

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// How the simulator reports a file a PC fetched.
QString fetchedLine(const char* host, const QString& what, const QByteArray& bytes) {
    return s("clientsim: %1 fetched %2: %3 bytes, sha256 %4")
        .arg(QString::fromLatin1(host), what)
        .arg(bytes.size())
        .arg(QString::fromLatin1(sha256(bytes)));
}

class RestrictionsRoom : public ServerRoom {
protected:
    void SetUp() override {
        ServerRoom::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // What a PC answers when asked for its own set: one General flag and drive D: hidden.
        net::TRestrictionRecord own;
        own.General[0] = 1;
        own.HiddenDrives = 8;
        QFile file(files_.filePath(s("restrictions.dat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(own.encode());
        file.close();
        // PC2 is in use, PC1 and PC3 wait at their lock screens.
        sim_ = std::make_unique<Child>(
            simulatorProgram(), simulatorArguments(3, 500)
                                    << s("--running") << s("2") << s("--files") << files_.path()
                                    << s("--commands") << s("--log-commands") << s("--stats"));
        ASSERT_TRUE(sim_->process().waitForStarted(ProcessWaitMs));
    }

    void startRoom(const QStringList& settings = {}) {
        server_ = startServer(settings);
        waitFor(statuses({{s("PC1"), csFree}, {s("PC2"), csRunning}, {s("PC3"), csFree}}));
    }

    // What the simulator and the server said, for a test that failed.
    void TearDown() override {
        if (!HasFailure() || !sim_)
            return;
        said_ += QString::fromUtf8(sim_->process().readAllStandardOutput());
        ADD_FAILURE() << "simulator said:\n"
                      << qPrintable(said_) << "\nserver errors:\n"
                      << qPrintable(server_ ? server_->errors() : QString());
    }

    // A line typed at the simulator; its answers go to the standard output with the rest.
    void atSim(const QString& line) {
        sim_->process().write(line.toUtf8() + '\n');
        ASSERT_TRUE(sim_->process().waitForBytesWritten(ProcessWaitMs));
    }

    // Whether the simulator's standard output came to hold `text` within `waitMs`.
    bool simSaid(const QString& text, int waitMs = ProcessWaitMs) {
        QProcess& p = sim_->process();
        const QDeadlineTimer deadline(waitMs);
        while (!said_.contains(text) && !deadline.hasExpired()) {
            p.setReadChannel(QProcess::StandardOutput);
            p.waitForReadyRead(100);
            said_ += QString::fromUtf8(p.readAllStandardOutput());
        }
        p.setReadChannel(QProcess::StandardError);
        return said_.contains(text);
    }

    QByteArray written(const QString& name) {
        QFile file(home_.file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir files_;
    std::unique_ptr<Child> sim_;
    std::unique_ptr<Child> server_;
    QString said_;
};

TEST_F(RestrictionsRoom, AForbiddenTitleWarnsAtTheDeskAndClosesTheWindow) {
    startRoom({s("AutoClose=true"), s("ShowCloseMsg=true"), s("AutoMsg=Not here, please")});
    must({s("badwords"), s("add"), s("casino")});
    must({s("badwords"), s("add"), s("bet")});

    atSim(s("title 2 Google Search - casino"));
    atSim(s("title 1 Best Bets")); // at the lock screen: nobody's session to watch
    // A few pings later nothing has happened.
    EXPECT_FALSE(simSaid(s("heard cmTerminateRunning"), 2000));
    EXPECT_NE(clients()[s("PC2")][u"icon"].toInt(), 9);

    atSim(s("title 2 Best Bets"));
    const Clients now = waitFor([](const Clients& c) { return c[s("PC2")][u"icon"].toInt() == 9; });
    EXPECT_EQ(now[s("PC2")][u"icon"].toInt(), 9) << qPrintable(dump(now));
    EXPECT_TRUE(simSaid(s("clientsim: PC2 heard cmTerminateRunning smSelected")));
    EXPECT_FALSE(said_.contains(s("PC1 heard cmTerminateRunning")));
}

TEST_F(RestrictionsRoom, ThePcsFetchTheSetExactlyAsItWasWritten) {
    startRoom();
    must({s("restrictions"), s("set"), s("PC2"), s("ie.NoBrowserContextMenu"), s("1"), s("hide"),
          s("ALL"), s("apps"), s("game.exe,chat.exe")});
    const QByteArray first = written(s("restrictions.dat"));
    ASSERT_EQ(first.size(), 179 + 2 * 31);
    EXPECT_TRUE(simSaid(fetchedLine("PC2", s("kind 2"), first)));

    must({s("restrictions"), s("set"), s("--all"), s("cp.DisableTaskMgr"), s("1")});
    const QByteArray second = written(s("restrictions.dat"));
    ASSERT_NE(second, first);
    for (const char* pc : {"PC1", "PC2", "PC3"})
        EXPECT_TRUE(simSaid(fetchedLine(pc, s("kind 2"), second))) << pc;

    must({s("restrictions"), s("send"), s("PC3")});
    EXPECT_EQ(written(s("restrictions.dat")), second);
    EXPECT_TRUE(simSaid(s("clientsim: PC3 heard cmSendRestriction smSelected")));

    // The PC's own set, read back and decoded.
    const QJsonObject shown = must({s("restrictions"), s("show"), s("PC1")});
    EXPECT_EQ(shown[u"general"].toArray().size(), 1);
    EXPECT_EQ(shown[u"general"][0][u"name"].toString(), s("NoBandCustomize"));
    EXPECT_EQ(shown[u"hide"].toArray(), QJsonArray{s("D")});
}

TEST_F(RestrictionsRoom, WithTheWebFilterOnANewPcFetchesTheRules) {
    ASSERT_TRUE(QDir(home_.root()).mkpath(s("Data/Rules")));
    const QByteArray rules = "block *.casino.example\n";
    QFile file(home_.file(s("Data/Rules/rules.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rules);
    file.close();
    settings::TFilterData filter;
    filter.Active = true;
    startRoom({s("FWall=") + QString::fromLatin1(settings::encode(filter).toHex())});

    for (const char* pc : {"PC1", "PC2", "PC3"}) {
        SCOPED_TRACE(pc);
        EXPECT_TRUE(simSaid(fetchedLine(pc, s("kind 7 Data\\Rules\\rules.dat"), rules)));
        EXPECT_TRUE(simSaid(s("clientsim: %1 fetched kind 7 Data\\Rules\\trusted.dat: not "
                              "available")
                                .arg(QString::fromLatin1(pc))));
    }
    EXPECT_EQ(said_.count(s("heard cmRules")), 3) << "once, when the PC is first seen";
}

} // namespace
} // namespace lanora::e2e
