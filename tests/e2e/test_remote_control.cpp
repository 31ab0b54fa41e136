// Controlling the PCs through lanora-ctl: the real server, the simulator answering as client
// PCs do (captures offered over TCP, files fetched), and the desk's answers. Opens sockets:
// runs only inside scripts/netns-run.
#include "server_room.h"

#include "support/text.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lanora::e2e {
namespace {

using lanora::test::s;

class RemoteControlRoom : public ServerRoom {
protected:
    void SetUp() override {
        ServerRoom::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The file the simulator serves as PC2's screen capture: "BM" plus 40000 bytes, 40002 in
        // all, kept in picture_ so tests can compare the saved capture byte for byte.
        QFile screen(files_.filePath(s("screen.bmp")));
        ASSERT_TRUE(screen.open(QIODevice::WriteOnly));
        picture_ = "BM" + QByteArray(40000, 'x');
        screen.write(picture_);
        screen.close();
        // PC2 is in use, PC1 and PC3 wait at their lock screens.
        sim_ = std::make_unique<Child>(simulatorProgram(),
                                       simulatorArguments(3, 500)
                                           << s("--running") << s("2") << s("--files")
                                           << files_.path() << s("--log-commands") << s("--stats"));
        // The server starts only once the simulator process runs.
        ASSERT_TRUE(sim_->process().waitForStarted(ProcessWaitMs));
        server_ = startServer();
        // Setup ends only once the server reports PC1 and PC3 free and PC2 running, so every test
        // begins from these states.
        waitFor(statuses({{s("PC1"), net::TClientState::csFree},
                          {s("PC2"), net::TClientState::csRunning},
                          {s("PC3"), net::TClientState::csFree}}));
    }

    // What the simulator and the server said, for a test that failed.
    void TearDown() override {
        // Reports only for a failed test; without sim_, setup stopped before the simulator existed
        // and there is nothing to read.
        if (!HasFailure() || !sim_)
            return;
        QProcess& p = sim_->process();
        // Output not yet drained by simSaid is added, so the report holds everything the simulator
        // printed.
        said_ += QString::fromUtf8(p.readAllStandardOutput());
        const QString server = server_ ? server_->errors() : QString();
        ADD_FAILURE() << "simulator " << (p.state() == QProcess::Running ? "running" : "ended")
                      << ", said:\n"
                      << qPrintable(said_) << "\nits errors:\n"
                      << qPrintable(sim_->errors()) << "\nserver errors:\n"
                      << qPrintable(server);
    }

    // The simulator's standard output until it holds `text`.
    QString simSaid(const QString& text) {
        // said_ accumulates across calls, so text read by an earlier call still counts here.
        QProcess& p = sim_->process();
        const QDeadlineTimer deadline(ProcessWaitMs);
        // Polls in waits of up to 100 ms until `text` appears or ProcessWaitMs passes; on timeout
        // everything read so far is still returned, and the caller's check fails.
        while (!said_.contains(text) && !deadline.hasExpired()) {
            p.setReadChannel(QProcess::StandardOutput);
            p.waitForReadyRead(100);
            said_ += QString::fromUtf8(p.readAllStandardOutput());
        }
        // The read channel is put back to standard error, where it stays between calls.
        p.setReadChannel(QProcess::StandardError);
        return said_;
    }

    QTemporaryDir files_;
    QByteArray picture_;
    std::unique_ptr<Child> sim_;
    std::unique_ptr<Child> server_;
    // Everything read from the simulator's standard output so far; it only grows.
    QString said_;
};

TEST_F(RemoteControlRoom, CapturesArriveAsThePcServedThem) {
    const QString out = home_.file(s("capture.bmp"));
    // With --out the capture goes to the file, and the answer gives only its size, with no inline
    // data.
    const QJsonObject screen = must({s("capture"), s("PC2"), s("screen"), s("--out"), out});
    EXPECT_EQ(screen[u"bytes"].toInt(), picture_.size());
    EXPECT_FALSE(screen.contains(u"data"));
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), picture_);

    EXPECT_EQ(must({s("capture"), s("PC1"), s("apps")})[u"rows"].toInt(), 2);
    EXPECT_EQ(must({s("capture"), s("PC3"), s("visited")})[u"rows"].toInt(), 2);
    EXPECT_EQ(must({s("capture"), s("PC3"), s("sysinfo")})[u"bytes"].toInt(), 452);
}

TEST_F(RemoteControlRoom, AGroupRebootReachesExactlyTheIdlePcsEachUnderItsOwnName) {
    must({s("power"), s("--idle"), s("reboot")});
    // Waiting for PC3's line first, then checking for PC1, means PC2's absence is judged on the
    // output read up to that point.
    const QString said = simSaid(s("PC3 heard cmReboot"));
    EXPECT_TRUE(said.contains(s("clientsim: PC1 heard cmReboot smIdle"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(s("clientsim: PC3 heard cmReboot smIdle"))) << qPrintable(said);
    EXPECT_FALSE(said.contains(s("PC2 heard cmReboot"))) << qPrintable(said);
}

TEST_F(RemoteControlRoom, ASentFileArrivesWholeAndTheDeskLogsIt) {
    const QString file = files_.filePath(s("setup.exe"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "MZ" plus 123457 bytes: 123459 bytes, the size the simulator must report.
    const QByteArray content = "MZ" + QByteArray(123457, 'z');
    f.write(content);
    f.close();
    must({s("sendfile"), s("PC1"), file, s("--run")});
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    const QString said = simSaid(sha);
    // The path is canonical because the simulator's line names the resolved file.
    EXPECT_TRUE(said.contains(s("PC1 fetched kind 7 %1: %2 bytes, sha256 %3")
                                  .arg(QFileInfo(file).canonicalFilePath())
                                  .arg(content.size())
                                  .arg(sha)))
        << qPrintable(said);

    QJsonObject log;
    const QDeadlineTimer deadline(ProcessWaitMs);
    // The desk's log entry may come after the simulator's fetch, so log --all is polled every 100
    // ms until it names the file or the deadline passes.
    while (!deadline.hasExpired()) {
        log = must({s("log"), s("--all")});
        if (QJsonDocument(log).toJson().contains("File Sent: PC1"))
            break;
        QThread::msleep(100);
    }
    // The last answer read is checked again, so a timeout fails and shows the whole log.
    EXPECT_TRUE(QJsonDocument(log).toJson().contains("File Sent: PC1"))
        << QJsonDocument(log).toJson().constData();
}

} // namespace
} // namespace lanora::e2e
