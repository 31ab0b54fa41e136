#include "sync/folder_key.h"

#include <QCryptographicHash>

namespace lanora::sync {

// Every byte of the text enters the digest: paths of the same length that differ only in
// their second half must not share a key.
QString FolderKey(const QString& folder) {
    QByteArray utf16le(folder.size() * 2, '\0');
    for (qsizetype i = 0; i < folder.size(); ++i) {
        const char16_t unit = folder.at(i).unicode();
        utf16le[2 * i] = char(unit & 0xFF);
        utf16le[2 * i + 1] = char(unit >> 8);
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(utf16le, QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace lanora::sync
