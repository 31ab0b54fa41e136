/*
 * Checks dumping a PostgreSQL database to a dated .dump file, using a ManualClock and a server
 * shared by the test support. The success test dumps and checks that the folder holds only the
 * dump and that restoreBackup refuses it. It then restores the dump with pg_restore through
 * pgRestore and reads the rows back. The failure test tries two bad targets and a stopped server
 * against a folder holding an earlier dump, and checks that file and folder stay untouched.
 */
#include "db/database.h"
#include "db/dump.h"
#include "db/restore.h"

#include "support/files.h"
#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/postgres_outage.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace lanora::db;

namespace {

using lanora::test::ManualClock;
using lanora::test::PostgresServer;
using lanora::test::readAll;
using lanora::test::s;
using lanora::test::TempHome;
using lanora::test::TestEngine;
using lanora::test::writeAll;

// Restores a dump the way the README says, into a new database of the test server; its name.
QString pgRestore(const QString& dump) {
    // Runs pg_restore into a fresh database on the shared server and returns that database's name
    // for later queries.
    PostgresServer& server = PostgresServer::shared();
    const QString name = server.createDatabase();
    QProcess restore;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches pg_restore through PGPASSWORD, read from the server's password file
    // without its trailing newline.
    env.insert(s("PGPASSWORD"), QString::fromUtf8(readAll(server.passwordFile()).trimmed()));
    restore.setProcessEnvironment(env);
    restore.setProcessChannelMode(QProcess::MergedChannels);
    // -h is given the socket folder, which libpq treats as a Unix-socket directory. --no-owner
    // skips the dump's ownership commands, so objects belong to the restoring user.
    restore.start(s("pg_restore"), {s("--no-owner"), s("-h"), server.socketFolder(), s("-U"),
                                    PostgresServer::User, s("--dbname=") + name, dump});
    // Waits at most 60 seconds; a non-zero exit prints pg_restore's merged output.
    EXPECT_TRUE(restore.waitForFinished(60000));
    EXPECT_EQ(restore.exitCode(), 0) << restore.readAll().toStdString();
    return name;
}

TEST(Dump, ServerDatabaseIsDumpedIntoTheDayFolderAndRestoresWithPgRestore) {
    TempHome home;
    const DatabaseTarget target = lanora::test::testDatabase(TestEngine::Postgres, home);
    Database db(target);
    db.open();
    // The second value holds both quote kinds, so quoting must survive the dump and the restore.
    for (const char* type : {"Login", "it's \"quoted\""})
        db.exec(s("INSERT INTO Logging (DType) VALUES (:T)"), {{s("T"), s(type)}});

    const QString file = dumpDayFile(home.file(s("backupdb")), QDate(2016, 5, 9));
    EXPECT_EQ(file, home.file(s("backupdb/2016-05-09/dbbackup.dump")));
    ManualClock clock;
    const BackupResult result = dumpDatabase(target, file, clock);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.file, file);
    // The written file must be recognised as a dump.
    EXPECT_TRUE(isDumpFile(file));
    // Nothing beside it: no half-written dump, no password file.
    EXPECT_EQ(QDir(home.file(s("backupdb/2016-05-09"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{DumpFileName});

    // The program's restore of the embedded database names the tool instead of unpacking.
    const RestoreResult refused = restoreBackup(file, home.file(s("restored")));
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains(s("pg_restore"))) << refused.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.file(s("restored/Db"))));

    const QString restored = pgRestore(file);
    EXPECT_EQ(PostgresServer::shared().psql(
                  restored, s("SELECT string_agg(DType, '|' ORDER BY DType) FROM Logging")),
              s("Login|it's \"quoted\""));
}

// A dump that cannot be made says why and leaves the earlier one of the day as it was.
TEST(Dump, FailureKeepsTheEarlierDump) {
    TempHome home;
    const DatabaseTarget target = lanora::test::testDatabase(TestEngine::Postgres, home);
    // A copy of the right password that others may read, which dumpDatabase must refuse.
    DatabaseTarget exposed = target;
    exposed.passwordFile = home.file(s("password"));
    QFile::copy(target.passwordFile, exposed.passwordFile);
    QFile::setPermissions(exposed.passwordFile,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    DatabaseTarget wrongPassword = target;
    // An owner-only file with a wrong password, so the failure comes from the server, not from the
    // permission check.
    wrongPassword.passwordFile = home.file(s("wrong"));
    writeAll(wrongPassword.passwordFile, "not the password\n");
    QFile::setPermissions(wrongPassword.passwordFile, QFile::ReadOwner | QFile::WriteOwner);

    const QString password = QString::fromUtf8(readAll(target.passwordFile).trimmed());
    const QString file = home.file(s("backupdb/day/dbbackup.dump"));
    // The earlier dump, which every failing case must leave as it is.
    writeAll(file, "earlier");
    ManualClock clock;
    const struct {
        const char* what;
        DatabaseTarget target;
        bool serverAway;
    } cases[] = {
        {"password file others may read", exposed, false},
        {"wrong password", wrongPassword, false},
        {"server away", target, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Constructed only for the server-away case and destroyed at the end of its iteration.
        std::optional<lanora::test::PostgresOutage> outage;
        if (c.serverAway)
            outage.emplace();
        const BackupResult result = dumpDatabase(c.target, file, clock);
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.error.isEmpty());
        // The error may say why the dump failed, but must never contain the password.
        EXPECT_FALSE(result.error.contains(password)) << "never the password";
        EXPECT_EQ(readAll(file), QByteArray("earlier"));
        EXPECT_EQ(QDir(home.file(s("backupdb/day"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{DumpFileName});
    }
}

} // namespace
