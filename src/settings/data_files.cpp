/*
 * Reads and writes the server's text lists and the dialog font file. Raw bytes come in through
 * readAll() and go out through writeAll(). Text lists are decoded by decodeText() and split by
 * readLines(), while the font bytes pass through the record codec's encode() and decode().
 */
#include "settings/data_files.h"

#include "platform/ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace lanora::settings {

namespace {

std::optional<QByteArray> readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    return f.commit();
}

// UTF-8 when the bytes are valid UTF-8, else the ANSI code page (lists written by hand on
// the café's machines).
QString decodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // hasError covers the whole input, so one invalid byte anywhere sends the entire file to the
    // ANSI decoder.
    return utf8.hasError() ? platform::fromAnsi(bytes) : text;
}

} // namespace

std::optional<QStringList> readLines(const QString& path) {
    const auto bytes = readAll(path);
    if (!bytes)
        return std::nullopt;
    QString text = decodeText(*bytes);
    // Dropping every CR makes CRLF files split like LF files. Only one trailing newline is
    // removed, so "a\nb\n" gives ["a", "b"], "a\n\n" gives ["a", ""], and an empty file gives an
    // empty list.
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

bool writeLines(const QString& path, const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return writeAll(path, text.toUtf8());
}

std::optional<QStringList> readBadWords(const platform::HomeFolder& home) {
    auto lines = readLines(home.file(platform::files::BadWords));
    if (!lines)
        return lines;
    // A blank line would be a word found in every window title.
    QStringList words;
    for (const QString& line : *lines)
        if (const QString word = line.trimmed(); !word.isEmpty())
            words.append(word);
    return words;
}

bool writeBadWords(const platform::HomeFolder& home, const QStringList& words) {
    return writeLines(home.file(platform::files::BadWords), words);
}

void sortBadWords(QStringList& words) {
    words.sort(Qt::CaseInsensitive);
}

std::optional<DialogFont> readDialogFont(const platform::HomeFolder& home) {
    const auto bytes = readAll(home.file(platform::files::FontDat));
    DialogFont font;
    // A missing file and a file of the wrong size both end as nothing.
    if (!bytes || !decode(*bytes, font))
        return std::nullopt;
    return font;
}

bool writeDialogFont(const platform::HomeFolder& home, const DialogFont& font) {
    return writeAll(home.file(platform::files::FontDat), encode(font));
}

} // namespace lanora::settings
