#include "lang/language_file.h"

#include "platform/ansi.h"
#include "platform/zlib.h"

#include <QFile>

namespace lanora::lang {

namespace {

// A field holds its text up to the first zero byte; a field without one is read whole and
// never past its end.
QString readField(const char* field) {
    qsizetype length = 0;
    while (length < TextFieldBytes && field[length] != '\0')
        ++length;
    return platform::fromAnsi(QByteArrayView(field, length));
}

void writeField(QByteArray& out, const QByteArray& ansi) {
    out.append(ansi);
    out.append(TextFieldBytes - ansi.size(), '\0');
}

} // namespace

std::optional<QVector<TLanguage>> decodeLanguageData(const QByteArray& fileBytes) {
    if (fileBytes.isEmpty())
        return QVector<TLanguage>{};
    const std::optional<QByteArray> data = platform::zInflate(fileBytes, MaxDataBytes);
    if (!data)
        return std::nullopt;
    // Records run to the end of the data; bytes too few for one more record are no record,
    // and the whole records before them still count.
    const qsizetype whole = data->size() / RecordBytes;
    QVector<TLanguage> pairs;
    pairs.reserve(whole);
    for (qsizetype at = 0; at < whole * RecordBytes; at += RecordBytes) {
        const char* record = data->constData() + at;
        pairs.append({readField(record), readField(record + TextFieldBytes)});
    }
    return pairs;
}

std::optional<QByteArray> encodeLanguageData(const QVector<TLanguage>& pairs) {
    if (pairs.size() > MaxRecords)
        return std::nullopt;
    QByteArray data;
    data.reserve(pairs.size() * RecordBytes);
    for (const TLanguage& pair : pairs) {
        const QByteArray base = platform::toAnsi(pair.base);
        const QByteArray translated = platform::toAnsi(pair.translated);
        if (base.size() > MaxTextBytes || translated.size() > MaxTextBytes)
            return std::nullopt;
        writeField(data, base);
        writeField(data, translated);
    }
    return platform::zCompress(data);
}

std::optional<QVector<TLanguage>> readLanguageFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Deflate adds at most a few bytes per 64 KiB, so a file beyond the largest table is not
    // a data file; checked before reading it whole.
    if (file.size() > MaxDataBytes + MaxDataBytes / 1000)
        return std::nullopt;
    return decodeLanguageData(file.readAll());
}

QString languageTextProblem(const QString& text) {
    const QByteArray ansi = platform::toAnsi(text);
    if (platform::fromAnsi(ansi) != text)
        return QStringLiteral("has characters the code page %1 cannot hold")
            .arg(platform::AnsiCodePage::current());
    if (ansi.contains('\0'))
        return QStringLiteral("contains a zero character");
    if (ansi.size() > MaxTextBytes)
        return QStringLiteral("is %1 bytes long, more than %2").arg(ansi.size()).arg(MaxTextBytes);
    return {};
}

} // namespace lanora::lang
