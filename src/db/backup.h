#pragma once

#include <QDate>
#include <QString>

namespace lanora::platform {
class Clock;
}

namespace lanora::db {

inline const QString BackupFileName = QStringLiteral("dbbackup.obk");
inline const QString MissingFolderMessage = QStringLiteral("Directory does not exists.");

struct BackupResult {
    QString error; // empty on success; "Directory does not exists." for a missing folder
    QString file;  // the backup written: the caller stores it as the `BackupFile` value
    int files = 0; // files of the database folder in the backup
    qint64 elapsedMs = 0;
    bool ok() const { return error.isEmpty(); }
};

// The backup file of a day: "<backupFolder>/2016-05-09/dbbackup.obk".
QString backupDayFile(const QString& backupFolder, const QDate& day);

// Writes a backup of every file of the database folder (sub-folders skipped) into file, the
// folder of which is created when missing. A live SQLite database is taken as a snapshot
// (its write-ahead log folded in, its companion files left out), so the backup is consistent
// while the program keeps writing. The file is replaced only once the backup is complete.
// Asking the operator first and showing the outcome are the caller's.
BackupResult BackupDatabase(const QString& folder, const QString& file,
                            const platform::Clock& clock);

// The backup at shutdown and from the menu: today's day folder below the backup folder.
BackupResult backupToDayFolder(const QString& folder, const QString& backupFolder,
                               const platform::Clock& clock);

} // namespace lanora::db
