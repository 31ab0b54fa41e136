/*
 * Packs every plain file of a folder into one backup file. Contents are appended as named entries
 * after a magic header, compressed with platform::zCompress, and written through QSaveFile. SQLite
 * databases are copied through a snapshot instead of being read raw, and their companion files are
 * left out. backupToDayFolder picks a per-day path under the backup folder.
 */
#include "db/backup.h"

#include "db/backup_format.h"
#include "db/sqlite.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/zlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <limits>

namespace lanora::db {

namespace {

struct FileContent {
    QByteArray bytes;
    QString error;
};

// On failure bytes stay empty and error reads "reason: path".
FileContent readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {{}, f.errorString() + QStringLiteral(": ") + path};
    return {f.readAll(), {}};
}

// The snapshot lives in a scratch folder that is removed when scratch goes out of scope, after
// readWhole has copied its bytes.
FileContent snapshotOf(const QString& path) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return {{}, scratch.errorString()};
    const QString copy = scratch.filePath(QStringLiteral("snapshot.db"));
    if (const QString error = snapshotSqlite(path, copy); !error.isEmpty())
        return {{}, error};
    return readWhole(copy);
}

} // namespace

// "/b" gains a slash, then a folder named after the day as yyyy-MM-dd, then BackupFileName.
QString backupDayFile(const QString& backupFolder, const QDate& day) {
    QString folder = backupFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/') + BackupFileName;
}

BackupResult BackupDatabase(const QString& folder, const QString& file,
                            const platform::Clock& clock) {
    BackupResult result;
    if (!QFileInfo(folder).isDir()) {
        result.error = MissingFolderMessage;
        return result;
    }
    const qint64 started = clock.tickMs();
    const QFileInfo target(file);

    // Only files are listed, hidden and system ones included, sorted by name; subfolders are not
    // part of a backup.
    const QFileInfoList listing =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // A first pass gathers every database's companions, so they are skipped whatever their place
    // in the listing.
    QSet<QString> skipped;
    for (const QFileInfo& info : listing)
        if (isSqliteFile(info.filePath()))
            for (const QString& companion : sqliteCompanions(info.fileName()))
                skipped.insert(companion);

    QByteArray content = backupMagic();
    for (const QFileInfo& info : listing) {
        // The backup file itself is skipped when it sits in this folder. exists is checked first
        // because a missing file has an empty canonical path.
        if (skipped.contains(info.fileName()) ||
            (target.exists() && info.canonicalFilePath() == target.canonicalFilePath()))
            continue;
        const FileContent entry = isSqliteFile(info.filePath()) ? snapshotOf(info.filePath())
                                                                : readWhole(info.filePath());
        // The first unreadable file aborts the whole backup before anything is written.
        if (!entry.error.isEmpty()) {
            result.error = entry.error;
            return result;
        }
        // An entry of more than 2147483647 bytes is refused.
        if (entry.bytes.size() > std::numeric_limits<qint32>::max()) {
            result.error = QStringLiteral("File too large for a backup: ") + info.fileName();
            return result;
        }
        appendBackupEntry(content, info.fileName(), entry.bytes);
        ++result.files;
    }

    if (!QDir().mkpath(target.absolutePath())) {
        result.error = QStringLiteral("Cannot create the folder ") + target.absolutePath();
        return result;
    }
    // Only commit replaces the target, so a failed write leaves any earlier file at that path as
    // it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(platform::zCompress(content)) < 0 ||
        !out.commit()) {
        result.error = out.errorString();
        return result;
    }
    result.file = target.absoluteFilePath();
    // files counts the entries written; elapsedMs spans reading, compressing and writing.
    result.elapsedMs = clock.tickMs() - started;
    return result;
}

BackupResult backupToDayFolder(const QString& folder, const QString& backupFolder,
                               const platform::Clock& clock) {
    const QDate today = platform::toQDateTime(clock.now()).date();
    return BackupDatabase(folder, backupDayFile(backupFolder, today), clock);
}

} // namespace lanora::db
