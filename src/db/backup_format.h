#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lanora::db {

// The database backup file: one zlib stream which, inflated, holds a 16-byte magic ("SUM1946"
// in UTF-16LE and two zero bytes), then for each file a 256-byte short string with its name
// (length byte and 255 ANSI bytes), its size as a signed 32-bit little-endian integer, and
// its bytes.
inline constexpr qsizetype BackupMagicSize = 16;
inline constexpr qsizetype BackupNameSize = 256;
inline constexpr qsizetype BackupHeaderSize = BackupNameSize + 4;
// Largest backup the restore inflates; a café's database stays far below it.
inline constexpr qsizetype MaxBackupContent = qsizetype(2) << 30;

struct BackupEntry {
    QString name;
    QByteArray content;
};

QByteArray backupMagic();
void appendBackupEntry(QByteArray& out, const QString& name, const QByteArray& content);

// Splits inflated backup content into its files. Gives nothing when the magic is wrong, a
// header or a file is cut short, a size is negative, or a name could not be a plain file
// name of one folder (empty, ".", "..", with a separator or a zero character): such a backup
// is not restored at all.
std::optional<QList<BackupEntry>> parseBackup(const QByteArray& content, QString* error);

} // namespace lanora::db
