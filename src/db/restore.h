#pragma once

#include <QString>
#include <QStringList>

namespace lanora::db {

struct RestoreResult {
    QString error;     // empty on success
    QStringList files; // the files written, as full paths
    bool ok() const { return error.isEmpty(); }
};

// Unpacks a database backup into the database folder ("Db") of a new home folder, for
// `lanora-server --restore-backup FILE`. The whole backup is read and checked first: a file
// that is not a backup, is cut short or names anything but a plain file of one folder writes
// nothing, and neither does a backup whose files already exist there (a restore never
// overwrites a database). A PostgreSQL dump is refused with the pg_restore command to use.
RestoreResult restoreBackup(const QString& backupFile, const QString& newHome);

} // namespace lanora::db
