// One server per home folder, with real lanora-server processes. Opens sockets: runs only
// inside scripts/netns-run.
#include "child_process.h"
#include "e2e_support.h"

#include "platform/paths.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>

#include <unistd.h>

#include <memory>

namespace lanora::e2e {
namespace {

constexpr int WaitMs = ProcessWaitMs;
const QString Running = QStringLiteral("running, home");
const QString LockFileName = QStringLiteral("lanora-server.lock");

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inPrivateNetwork())
            GTEST_SKIP() << NotInNamespace;
        application();
    }

    // A headless server on its own free ports, so that a second server that wrongly started
    // would run on instead of failing on a busy port. No login is asked: lanora-ctl acts as
    // the administrator.
    static std::unique_ptr<Child> start(const test::TempHome& home) {
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--home"), home.root()};
        for (const QString& setting : networkSettings(freeUdpPort(), freeUdpPort(), freeTcpPort()) +
                                          QStringList{QStringLiteral("DRDWay=false")})
            args << QStringLiteral("--set") << setting;
        return std::make_unique<Child>(serverProgram(), args);
    }

    static std::unique_ptr<Child> startRunning(const test::TempHome& home) {
        auto server = start(home);
        EXPECT_TRUE(server->waitForError(Running)) << qPrintable(server->errors());
        return server;
    }

    // The server's answer to `status` through its control socket; empty when none came.
    static QJsonObject status(const test::TempHome& home) {
        QProcess ctl;
        ctl.start(ctlProgram(), {QStringLiteral("--home"), home.root(), QStringLiteral("status")});
        if (!ctl.waitForFinished(WaitMs) || ctl.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(ctl.readAllStandardOutput()).object();
    }

    // A server starts on a home whose previous server ended on that signal.
    static void startsAfterEnding(int signal) {
        test::TempHome home;
        {
            const auto first = startRunning(home);
            first->signal(signal);
            ASSERT_TRUE(first->process().waitForFinished(WaitMs));
        }
        const auto next = startRunning(home);
        EXPECT_TRUE(status(home)[u"active"].toBool()) << qPrintable(next->errors());
        EXPECT_TRUE(next->stop());
        EXPECT_EQ(next->process().exitCode(), 0) << qPrintable(next->errors());
    }

    // A server starts on a home whose lock file holds these bytes, and then holds the lock.
    static void startsOverLockFile(const QByteArray& contents) {
        test::TempHome home;
        QFile lock(home.file(LockFileName));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(contents);
        lock.close();

        const auto server = start(home);
        ASSERT_TRUE(server->waitForError(Running)) << qPrintable(server->errors());
        EXPECT_TRUE(status(home)[u"active"].toBool()) << qPrintable(server->errors());
        const auto second = start(home);
        ASSERT_TRUE(second->process().waitForFinished(WaitMs));
        EXPECT_TRUE(second->errors().contains(QStringLiteral("already running")))
            << qPrintable(second->errors());
        EXPECT_TRUE(server->stop());
        EXPECT_EQ(server->process().exitCode(), 0) << qPrintable(server->errors());
    }

    static QStringList loggedKinds(const test::TempHome& home) {
        QStringList kinds;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("single-instance-log"));
            db.setDatabaseName(home.file(platform::files::Database));
            if (db.open()) {
                QSqlQuery query(QStringLiteral("SELECT DType FROM Logging ORDER BY DDate, DTime"),
                                db);
                while (query.next())
                    kinds << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("single-instance-log"));
        return kinds;
    }
};

TEST_F(SingleInstance, SecondStartOnTheSameHomeEndsAtOnceAndLeavesTheFirstAlone) {
    test::TempHome home;
    const auto first = startRunning(home);
    const QJsonObject before = status(home);
    ASSERT_TRUE(before[u"active"].toBool()) << qPrintable(first->errors());

    const auto second = start(home);
    ASSERT_TRUE(second->process().waitForFinished(WaitMs)) << "the second server kept running";
    EXPECT_EQ(second->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->process().exitCode(), 0);
    const QStringList said = second->errors().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(said.size(), 1) << qPrintable(second->errors());
    EXPECT_TRUE(said.first().contains(QStringLiteral("already running")))
        << qPrintable(said.first());

    // Still the same server, still serving, still holding its lock.
    const QJsonObject after = status(home);
    EXPECT_TRUE(after[u"active"].toBool());
    EXPECT_EQ(after[u"startTime"], before[u"startTime"]);
    EXPECT_TRUE(QFileInfo::exists(home.file(LockFileName)));
    ASSERT_TRUE(first->stop());
    EXPECT_EQ(first->process().exitCode(), 0) << qPrintable(first->errors());
    EXPECT_EQ(loggedKinds(home),
              QStringList({QStringLiteral("Server Start"), QStringLiteral("Server Shutdown")}));
}

TEST_F(SingleInstance, ServersOfTwoHomesRunSideBySide) {
    test::TempHome homeA, homeB;
    const auto a = startRunning(homeA);
    const auto b = startRunning(homeB);
    EXPECT_TRUE(status(homeA)[u"active"].toBool()) << qPrintable(a->errors());
    EXPECT_TRUE(status(homeB)[u"active"].toBool()) << qPrintable(b->errors());
    ASSERT_TRUE(a->stop());
    ASSERT_TRUE(b->stop());
    EXPECT_EQ(a->process().exitCode(), 0) << qPrintable(a->errors());
    EXPECT_EQ(b->process().exitCode(), 0) << qPrintable(b->errors());
}

TEST_F(SingleInstance, TheHomeIsFreeAgainOnceItsServerHasEnded) {
    struct Case {
        const char* name;
        int signal;
    };
    // SIGKILL stands for a crash or a power cut: nothing of the server's own shutdown runs.
    const Case cases[] = {{"stopped", SIGTERM}, {"killed", SIGKILL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startsAfterEnding(c.signal);
    }
}

// Lock files that no running server holds, whatever they say about who wrote them.
TEST_F(SingleInstance, AnAbandonedLockFileDoesNotKeepTheServerFromStarting) {
    const QByteArray host = QSysInfo::machineHostName().toLocal8Bit();
    const QByteArray thisProgram =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
    struct Case {
        const char* name;
        QByteArray contents;
    };
    const Case cases[] = {
        {"left empty by a power cut", {}},
        {"written on the café's old PC before the home folder was copied here",
         "4242\nlanora-server\nold-desk-pc\n0123456789abcdef0123456789abcdef\n"
         "00000000-0000-0000-0000-000000000000\n"},
        // After a crash the recorded process id may since belong to another program of the
        // same name: here, this very test.
        {"naming a process id that a living process holds now",
         QByteArray::number(::getpid()) + '\n' + thisProgram + '\n' + host + '\n' +
             QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startsOverLockFile(c.contents);
    }
}

} // namespace
} // namespace lanora::e2e
