/*
 * Builds and splits the inflated body of a database backup: the fixed magic, then for each file a
 * 260-byte header followed by the file's bytes. The header holds a length byte, the ANSI name
 * zero-padded to 256 bytes, and a little-endian 32-bit size. appendBackupEntry writes one entry
 * after the caller has put backupMagic() first. parseBackup walks the same layout back and refuses
 * the whole backup at the first entry that does not fit.
 */
#include "db/backup_format.h"

#include "platform/ansi.h"

#include <QSet>
#include <QtEndian>

namespace lanora::db {

QByteArray backupMagic() {
    return platform::toUtf16Le(QStringLiteral("SUM1946"), 8);
}

void appendBackupEntry(QByteArray& out, const QString& name, const QByteArray& content) {
    // The name is cut to 255 bytes so its length fits the single length byte; a longer name is
    // shortened, not refused.
    const QByteArray ansi = platform::toAnsi(name).left(BackupNameSize - 1);
    QByteArray header(BackupHeaderSize, '\0');
    header[0] = char(quint8(ansi.size()));
    std::copy(ansi.cbegin(), ansi.cend(), header.begin() + 1);
    // The size follows the whole 256-byte name field, at offset 256 of the header, whatever the
    // name's length.
    qToLittleEndian<qint32>(qint32(content.size()), header.data() + BackupNameSize);
    out += header;
    out += content;
}

namespace {

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(u'\0'));
}

} // namespace

std::optional<QList<BackupEntry>> parseBackup(const QByteArray& content, QString* error) {
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!content.startsWith(backupMagic()))
        return refuse(QStringLiteral("Not a database backup"));
    QList<BackupEntry> entries;
    QSet<QString> names;
    // Entries start right after the 16-byte magic; content holding only the magic gives an empty
    // list.
    qsizetype pos = BackupMagicSize;
    while (pos < content.size()) {
        if (content.size() - pos < BackupHeaderSize)
            return refuse(QStringLiteral("The backup is cut short"));
        // The length byte is at most 255, so the name slice stays inside the header whose size the
        // check above guarantees.
        const int length = quint8(content[pos]);
        BackupEntry entry;
        entry.name = platform::fromAnsi(QByteArrayView(content).sliced(pos + 1, length));
        const qint32 size = qFromLittleEndian<qint32>(content.constData() + pos + BackupNameSize);
        pos += BackupHeaderSize;
        if (!isPlainFileName(entry.name))
            return refuse(QStringLiteral("The backup holds a file name that is not allowed"));
        if (names.contains(entry.name))
            return refuse(QStringLiteral("The backup holds a file twice: ") + entry.name);
        // The size is checked against the bytes left after the header, so a corrupt size can never
        // slice past the end.
        if (size < 0 || size > content.size() - pos)
            return refuse(QStringLiteral("The backup is cut short"));
        entry.content = content.sliced(pos, size);
        pos += size;
        names.insert(entry.name);
        entries << entry;
    }
    return entries;
}

} // namespace lanora::db
