/*
 * Restores a compressed backup of the embedded database by inflating it, parsing its entries and
 * writing each into the new home's database folder. Every check that can refuse the restore runs
 * before anything is created, and a failure while writing removes the files already written.
 */
#include "db/restore.h"

#include "db/backup_format.h"
#include "db/dump.h"
#include "platform/paths.h"
#include "platform/zlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lanora::db {

namespace {

// A refusal carries only its reason; files stays empty.
RestoreResult refused(const QString& why) {
    return {why, {}};
}

} // namespace

RestoreResult restoreBackup(const QString& backupFile, const QString& newHome) {
    // A server's database is restored by the server's own tool, into the server.
    if (isDumpFile(backupFile))
        return refused(restoreDumpAdvice(backupFile));
    QFile in(backupFile);
    if (!in.open(QIODevice::ReadOnly))
        return refused(in.errorString() + QStringLiteral(": ") + backupFile);
    // The compressed size is checked before reading and the inflated size is capped again by
    // zInflate, so neither stage holds more than MaxBackupContent.
    if (in.size() > MaxBackupContent)
        return refused(QStringLiteral("The backup is too large"));
    const std::optional<QByteArray> content = platform::zInflate(in.readAll(), MaxBackupContent);
    if (!content)
        return refused(QStringLiteral("Not a database backup"));
    QString error;
    const auto entries = parseBackup(*content, &error);
    if (!entries)
        return refused(error);

    const platform::HomeFolder home(newHome);
    const QDir folder(QFileInfo(home.file(platform::files::Database)).absolutePath());
    for (const BackupEntry& entry : *entries)
        if (QFileInfo::exists(folder.filePath(entry.name)))
            return refused(QStringLiteral("The file exists already: ") +
                           folder.filePath(entry.name));
    if (!home.ensureExists() || !folder.mkpath(QStringLiteral(".")))
        return refused(QStringLiteral("Cannot create the folder ") + folder.path());

    RestoreResult result;
    for (const BackupEntry& entry : *entries) {
        const QString path = folder.filePath(entry.name);
        // QSaveFile writes to a temporary file and renames it on commit, so each file appears
        // whole or not at all.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(entry.content) < 0 || !out.commit()) {
            // Leave no half restore behind.
            for (const QString& written : std::as_const(result.files))
                QFile::remove(written);
            return refused(out.errorString() + QStringLiteral(": ") + path);
        }
        result.files << path;
    }
    return result;
}

} // namespace lanora::db
