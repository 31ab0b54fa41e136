// The real lanora-server and lanora-clientsim programs as separate processes. Opens sockets:
// runs only inside scripts/netns-run.
#include "child_process.h"
#include "e2e_support.h"
#include "server_room.h"

#include "clientsim/report.h"
#include "clientsim/sim_options.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUdpSocket>

#include <memory>

namespace lanora::e2e {
namespace {

constexpr int WaitMs = ProcessWaitMs;

class ServerProcess : public ServerRoom {
protected:
    // -DUMP must come first on the command line.
    QStringList tracingServerArguments() const {
        return QStringList{QStringLiteral("-DUMP")} + serverArguments();
    }

    int traceCount(const QString& word) const {
        QFile dump(home_.file(platform::files::DumpLog));
        if (!dump.open(QIODevice::ReadOnly))
            return 0;
        return int(dump.readAll().count(word.toLatin1()));
    }

    // One ping report of a PC at the lock screen, as a client sends it.
    bool sendPing(const QString& host) const {
        const clientsim::Identity who{host, clientsim::macOf(0), QStringLiteral("4.1.16"),
                                      clientsim::DefaultKey, QStringLiteral("user")};
        const QByteArray bytes = clientsim::wireBytes(clientsim::pingReport(who, {}, {}), false);
        QUdpSocket socket;
        return socket.writeDatagram(bytes, QHostAddress(QStringLiteral("127.0.0.1")), serverUdp_) ==
               bytes.size();
    }

    bool waitForTrace(const QString& word, int count) const {
        const QDeadlineTimer deadline(WaitMs);
        while (traceCount(word) < count) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // The kinds of the system log's entries, oldest first, read as any other program would.
    QStringList loggedKinds() const { return loggedKinds(home_.file(platform::files::Database)); }
    static QStringList loggedKinds(const QString& databaseFile) {
        QStringList kinds;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-log"));
            db.setDatabaseName(databaseFile);
            if (db.open()) {
                QSqlQuery query(QStringLiteral("SELECT DType FROM Logging ORDER BY DDate, DTime"),
                                db);
                while (query.next())
                    kinds << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("e2e-log"));
        return kinds;
    }
};

TEST_F(ServerProcess, StopsOnSigtermWithStatusZero) {
    Child server(serverProgram(), tracingServerArguments());
    ASSERT_TRUE(server.waitForError(QStringLiteral("running"))) << qPrintable(server.errors());
    // Stopped once it serves: it has handled a PC's ping from start to end.
    ASSERT_TRUE(sendPing(QStringLiteral("PC1")));
    ASSERT_TRUE(waitForTrace(QStringLiteral("OnData:Exit"), 1)) << qPrintable(server.errors());

    ASSERT_TRUE(server.stop());
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 0) << qPrintable(server.errors());
    // The stop went through the one shutdown path, which logs it.
    const QStringList kinds = loggedKinds();
    EXPECT_EQ(kinds.count(QStringLiteral("Server Start")), 1) << qPrintable(kinds.join(u','));
    EXPECT_EQ(kinds.count(QStringLiteral("Server Shutdown")), 1) << qPrintable(kinds.join(u','));
}

TEST_F(ServerProcess, ShutdownBacksUpTheDatabaseAndTheBackupRestoresIntoANewHome) {
    {
        Child server(serverProgram(), serverArguments());
        ASSERT_TRUE(server.waitForError(QStringLiteral("running"))) << qPrintable(server.errors());
        ASSERT_TRUE(server.stop());
        ASSERT_EQ(server.process().exitCode(), 0) << qPrintable(server.errors());
    }
    // One day folder below the backup folder holds the file.
    QString backup;
    QDirIterator found(home_.file(QStringLiteral("backupdb")), {QStringLiteral("dbbackup.obk")},
                       QDir::Files, QDirIterator::Subdirectories);
    if (found.hasNext())
        backup = found.next();
    ASSERT_FALSE(backup.isEmpty());

    test::TempHome restored;
    Child restore(serverProgram(), {QStringLiteral("--restore-backup"), backup,
                                    QStringLiteral("--home"), restored.root()});
    ASSERT_TRUE(restore.process().waitForFinished(WaitMs));
    EXPECT_EQ(restore.process().exitCode(), 0) << qPrintable(restore.errors());
    // The backup was taken after the shutdown was logged: the restored journal has both.
    EXPECT_EQ(loggedKinds(restored.file(platform::files::Database)),
              QStringList({QStringLiteral("Server Start"), QStringLiteral("Server Shutdown")}));
}

TEST_F(ServerProcess, EveryFileAndFolderTheServerMakesInItsHomeIsPrivate) {
    Child server(serverProgram(), serverArguments({QStringLiteral("AutoBackup=true")}));
    ASSERT_TRUE(server.waitForError(QStringLiteral("running"))) << qPrintable(server.errors());
    ASSERT_TRUE(server.stop());
    ASSERT_EQ(server.process().exitCode(), 0) << qPrintable(server.errors());

    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    int seen = 0;
    QDirIterator all(home_.root(),
                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QFileInfo entry(all.next());
        if (entry.isSymLink())
            continue;
        ++seen;
        EXPECT_EQ(entry.permissions() & others, QFileDevice::Permissions())
            << qPrintable(entry.filePath());
    }
    EXPECT_GT(seen, 3); // the registry, the database, the backup at least
}

// A value stored with another type than its setting's (written by an older program, or by
// hand) keeps its default: the server starts and says which value it could not read.
TEST_F(ServerProcess, AValueStoredWithAnotherTypeIsReportedAndTheServerStartsAnyway) {
    {
        platform::Registry registry(home_.file(platform::files::Registry));
        ASSERT_TRUE(registry.writeDWord(platform::RegRoot::LocalMachine,
                                        platform::ServerKey + QStringLiteral("\\Settings"),
                                        QStringLiteral("HourPrice"), 5));
    }
    Child server(serverProgram(), serverArguments());
    ASSERT_TRUE(server.waitForError(QStringLiteral("running"))) << qPrintable(server.errors());
    QFile log(home_.file(platform::files::DataErrorLog));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("HourPrice"));
    ASSERT_TRUE(server.stop());
    EXPECT_EQ(server.process().exitCode(), 0) << qPrintable(server.errors());
}

// The window program on a desktop that goes down: the signal takes the shutdown path without
// a question nobody will answer.
TEST_F(ServerProcess, TheWindowProgramStopsOnSigtermWithoutAsking) {
    QStringList args =
        serverArguments({QStringLiteral("DRDWay=false"), QStringLiteral("NoConfirm=false")});
    args.removeAll(QStringLiteral("--headless"));
    Child server(serverProgram(), args);
    ASSERT_TRUE(server.waitForError(QStringLiteral("running"))) << qPrintable(server.errors());
    QThread::msleep(300); // the window is up and its event loop runs
    ASSERT_TRUE(server.stop()) << "the window program kept running";
    EXPECT_EQ(server.process().exitCode(), 0) << qPrintable(server.errors());
    EXPECT_EQ(loggedKinds().count(QStringLiteral("Server Shutdown")), 1);
}

// lanora-ctl as typed, with standard input; the answer's error text, or "ok".
QString ctlSays(const QString& home, const QStringList& words, const QByteArray& input) {
    QProcess p;
    p.start(ctlProgram(), QStringList{QStringLiteral("--home"), home} + words);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(WaitMs))
        return QStringLiteral("no answer");
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitCode() == 0 && out.contains("\"ok\": true"))
        return QStringLiteral("ok");
    return QString::fromUtf8(out + p.readAllStandardError());
}

// Once a login is asked, a headless server has nobody at its desk: every request names its
// operator, whose password comes on standard input, and acts with that operator's rights.
TEST_F(ServerProcess, ControlRequestsActAsTheOperatorTheyNameOnceALoginIsAsked) {
    Child server(serverProgram(), serverArguments());
    ASSERT_TRUE(server.waitForError(QStringLiteral("running"))) << qPrintable(server.errors());
    const QString home = home_.root();
    const QString admin = QStringLiteral("admin");
    ASSERT_EQ(
        ctlSays(home, {QStringLiteral("operator"), QStringLiteral("passwd"), admin}, "s3cret\n"),
        QStringLiteral("ok"));
    ASSERT_EQ(ctlSays(home,
                      {QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("DRDWay"),
                       QStringLiteral("true")},
                      {}),
              QStringLiteral("ok"));

    const QStringList status{QStringLiteral("status")};
    EXPECT_TRUE(ctlSays(home, status, {}).contains(QStringLiteral("nobody is logged in")));
    const QStringList asAdmin{QStringLiteral("--operator"), admin};
    EXPECT_TRUE(ctlSays(home, asAdmin + status, "wrong\n")
                    .contains(QStringLiteral("Invalid Username or Password")));
    EXPECT_EQ(ctlSays(home, asAdmin + status, "s3cret\n"), QStringLiteral("ok"));
    // The operator's password first, then the secret the command reads.
    EXPECT_EQ(
        ctlSays(home,
                asAdmin + QStringList{QStringLiteral("operator"), QStringLiteral("passwd"), admin},
                "s3cret\nnewer\n"),
        QStringLiteral("ok"));
    EXPECT_EQ(ctlSays(home, asAdmin + status, "newer\n"), QStringLiteral("ok"));
    EXPECT_TRUE(
        ctlSays(home,
                status + QStringList{QStringLiteral("--operatorPassword"), QStringLiteral("newer")},
                {})
            .contains(QStringLiteral("standard input")));
    ASSERT_TRUE(server.stop());
}

TEST_F(ServerProcess, BusyUdpPortEndsTheStartWithStatusOne) {
    QUdpSocket squatter;
    ASSERT_TRUE(squatter.bind(QHostAddress(QHostAddress::AnyIPv4), serverUdp_,
                              QAbstractSocket::DontShareAddress));

    Child server(serverProgram(), serverArguments());
    ASSERT_TRUE(server.process().waitForFinished(WaitMs)) << "the server kept running";
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 1);
    EXPECT_TRUE(server.errors().contains(QStringLiteral("rz2: Can not activate socket")))
        << qPrintable(server.errors());
    EXPECT_FALSE(server.errors().contains(QStringLiteral("running")));
}

TEST_F(ServerProcess, SimulatedPcsAreFoundByTheGroupPingAndTracedOncePerPc) {
    constexpr int Pcs = 3;
    Child simulator(simulatorProgram(), simulatorArguments(Pcs, 0));
    ASSERT_TRUE(simulator.process().waitForStarted(WaitMs));
    Child server(serverProgram(), tracingServerArguments());
    ASSERT_TRUE(server.waitForError(QStringLiteral("running"))) << qPrintable(server.errors());

    // The server pings twice as it starts and every 3 s after: wait for two answers per PC,
    // then every PC must have been new exactly once.
    const QString answer = QStringLiteral("OnData:FindClient1");
    ASSERT_TRUE(waitForTrace(answer, 2 * Pcs)) << qPrintable(simulator.errors());
    EXPECT_EQ(traceCount(QStringLiteral("OnData:ClientNIL")), Pcs);
    EXPECT_GE(traceCount(QStringLiteral("SendData:Ping3")), 2);

    ASSERT_TRUE(server.stop());
    EXPECT_EQ(server.process().exitCode(), 0) << qPrintable(server.errors());
    ASSERT_TRUE(simulator.stop());
    EXPECT_EQ(simulator.process().exitCode(), 0) << qPrintable(simulator.errors());
}

} // namespace
} // namespace lanora::e2e
