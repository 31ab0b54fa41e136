/*
 * Stores a restriction record and application lists as files. Every write goes through replaceFile
 * and every read through readFile, which gives nothing when the file cannot be opened. A
 * configuration file is the encoded record followed by a 4-byte trailer holding the file's total
 * size. decodeConfigFile accepts a file only when that trailer equals the real length. Application
 * lists are UTF-8 text, one name per line, normalised by appNameKey when read back.
 */
#include "net/restriction_files.h"

#include <QFile>
#include <QSaveFile>

namespace lanora::net {

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit, so a reader never
// sees a half-written file; a write error makes commit return false.
bool replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace

bool writeRestrictionFile(const platform::HomeFolder& home, const TRestrictionRecord& rec) {
    return replaceFile(home.file(platform::files::Restrictions), rec.encode());
}

QByteArray encodeConfigFile(const TRestrictionRecord& rec) {
    QByteArray bytes = rec.encode();
    WireWriter trailer(ConfigTrailerSize);
    // Example: with AppRestrictions on and two names the record is 179 + 2 * 31 = 241 bytes, so
    // the trailer holds 245.
    trailer.put(0, qint32(bytes.size() + ConfigTrailerSize));
    return bytes + trailer.take();
}

std::optional<TRestrictionRecord> decodeConfigFile(QByteArrayView bytes) {
    // The body is everything before the trailer; a 183-byte file leaves 179, the smallest body
    // accepted.
    const qsizetype body = bytes.size() - ConfigTrailerSize;
    if (body < TRestrictionRecord::RecordSize)
        return std::nullopt;
    // Reading at offset body takes the last four bytes, so a cut file or one with bytes appended
    // fails this check.
    if (WireReader(bytes).get<qint32>(body) != bytes.size())
        return std::nullopt;
    return TRestrictionRecord::decode(bytes.first(body));
}

bool writeConfigFile(const QString& path, const TRestrictionRecord& rec) {
    return replaceFile(path, encodeConfigFile(rec));
}

std::optional<TRestrictionRecord> readConfigFile(const QString& path) {
    const auto bytes = readFile(path);
    return bytes ? decodeConfigFile(*bytes) : std::nullopt;
}

QStringList parseAppList(const QByteArray& text) {
    QStringList names;
    // Splitting on '\n' leaves the '\r' of CRLF lines, which trimmed() inside appNameKey removes.
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString name = appNameKey(line);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

std::optional<QStringList> readAppList(const QString& path) {
    const auto bytes = readFile(path);
    return bytes ? std::optional(parseAppList(*bytes)) : std::nullopt;
}

bool writeAppList(const QString& path, const QStringList& names) {
    QByteArray text;
    for (const QString& name : names)
        text += name.toUtf8() + '\n';
    return replaceFile(path, text);
}

} // namespace lanora::net
