/*
 * Backs up a PostgreSQL database by running pg_dump as a child process and reports the outcome as
 * a BackupResult. The libpq connection string is built from the target, and the password travels
 * in a temporary password file named by PGPASSFILE. The dump goes to a partial file that is
 * renamed onto the requested file only after pg_dump exits cleanly. isDumpFile and
 * restoreDumpAdvice let a restore recognise such a dump and point to pg_restore instead.
 */
#include "db/dump.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace lanora::db {

namespace {

// A dump still running after thirty minutes is killed and reported as failed.
constexpr int DumpTimeoutMs = 30 * 60 * 1000;

// A value of a libpq connection string, quoted so that blanks and quotes stay inside it.
QString quoted(QString value) {
    // Backslashes are doubled first, so the backslash added before each quote is not doubled
    // again: it's becomes 'it\'s'.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

QString connectionString(const DatabaseTarget& target) {
    QStringList parts;
    // An empty value is left out, so libpq falls back to its own default for that key.
    auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + quoted(value);
    };
    add("host", target.host);
    if (target.port > 0)
        add("port", QString::number(target.port));
    add("user", target.user);
    add("dbname", target.name);
    // Extra options are key=value items separated by semicolons, such as
    // "sslmode=require;connect_timeout=5"; an item with no '=' or starting with '=' is dropped.
    for (const QString& option : target.options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq > 0)
            add(option.left(eq).trimmed().toUtf8().constData(), option.mid(eq + 1).trimmed());
    }
    return parts.join(QLatin1Char(' '));
}

// A field of a libpq password file.
QString passFileField(QString value) {
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // Colons separate the fields of a password file line, so a colon inside the password is
    // escaped.
    value.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return value;
}

// The password file pg_dump reads: the one line that matches any server. Empty with error
// when the program's password file cannot be read.
QString writePassFile(const DatabaseTarget& target, const QTemporaryDir& scratch, QString* error) {
    const std::optional<QString> password = readPasswordFile(target.passwordFile, error);
    if (!password)
        return {};
    // The file sits in the scratch folder, which QTemporaryDir deletes with its contents when it
    // goes out of scope in dumpDatabase, after pg_dump has finished.
    const QString path = scratch.filePath(QStringLiteral("pgpass"));
    QFile file(path);
    // Permissions are narrowed to the owner because libpq ignores a password file that others can
    // read; the four wildcards match any host, port, database and user.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(
            (QStringLiteral("*:*:*:*:") + passFileField(*password) + QLatin1Char('\n')).toUtf8()) <
            0) {
        *error = file.errorString() + QStringLiteral(": ") + path;
        return {};
    }
    return path;
}

} // namespace

QString dumpDayFile(const QString& backupFolder, const QDate& day) {
    return QFileInfo(backupDayFile(backupFolder, day)).path() + QLatin1Char('/') + DumpFileName;
}

BackupResult dumpDatabase(const DatabaseTarget& target, const QString& file,
                          const platform::Clock& clock) {
    BackupResult result;
    const qint64 started = clock.tickMs();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (program.isEmpty()) {
        result.error = QStringLiteral("pg_dump is not installed");
        return result;
    }
    const QFileInfo out(file);
    if (!QDir().mkpath(out.absolutePath())) {
        result.error = QStringLiteral("Cannot create the folder ") + out.absolutePath();
        return result;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        result.error = scratch.errorString();
        return result;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited PGPASSWORD is removed so the password can only come from the password file, and
    // --no-password makes pg_dump fail instead of prompting.
    env.remove(QStringLiteral("PGPASSWORD"));
    if (!target.passwordFile.isEmpty()) {
        const QString passFile = writePassFile(target, scratch, &result.error);
        if (passFile.isEmpty())
            return result;
        env.insert(QStringLiteral("PGPASSFILE"), passFile);
    }
    const QString partial = out.absoluteFilePath() + QStringLiteral(".partial");
    QProcess dump;
    dump.setProcessEnvironment(env);
    // Merged channels let the error text read below include what pg_dump wrote to standard error.
    dump.setProcessChannelMode(QProcess::MergedChannels);
    dump.start(program, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                         QStringLiteral("--file=") + partial,
                         QStringLiteral("--dbname=") + connectionString(target)});
    // False when the program does not start or is still running at the timeout; both cases take
    // the error branch.
    const bool finished = dump.waitForStarted() && dump.waitForFinished(DumpTimeoutMs);
    if (!finished || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        // After a timeout the process is still running, so it is killed and waited for before its
        // output is read and the partial file removed.
        if (dump.state() != QProcess::NotRunning) {
            dump.kill();
            dump.waitForFinished();
        }
        const QString said = QString::fromLocal8Bit(dump.readAll()).trimmed();
        result.error =
            QStringLiteral("pg_dump failed: ") + (said.isEmpty() ? dump.errorString() : said);
        QFile::remove(partial);
        return result;
    }
    // QFile::rename does not replace an existing file, so the earlier file is removed first.
    QFile::remove(out.absoluteFilePath());
    if (!QFile::rename(partial, out.absoluteFilePath())) {
        result.error = QStringLiteral("Cannot write ") + out.absoluteFilePath();
        QFile::remove(partial);
        return result;
    }
    result.file = out.absoluteFilePath();
    result.files = 1;
    result.elapsedMs = clock.tickMs() - started;
    return result;
}

// Custom-format dumps begin with the five bytes PGDMP; an unreadable or shorter file counts as no
// dump.
bool isDumpFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "PGDMP";
}

QString restoreDumpAdvice(const QString& path) {
    return QStringLiteral("%1 is a PostgreSQL backup: restore it into an empty database with "
                          "pg_restore --no-owner --dbname=NAME %1")
        .arg(path);
}

} // namespace lanora::db
