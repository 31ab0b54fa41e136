#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

namespace lanora::lang {

// One pair of the translation table: the program's own text and its translation.
struct TLanguage {
    QString base;
    QString translated;
    bool operator==(const TLanguage&) const = default;
};

// A language data file is a zlib stream of fixed records, one per pair: each text as
// single-byte ANSI in a zero-padded field. No header, no count.
inline constexpr qsizetype TextFieldBytes = 1025;
inline constexpr qsizetype RecordBytes = 2 * TextFieldBytes;
// One byte of every field stays free for the terminating zero.
inline constexpr qsizetype MaxTextBytes = TextFieldBytes - 1;
// Far above any real language (some thousand texts), low enough that a hostile file cannot
// make the program allocate without bound.
inline constexpr qsizetype MaxRecords = 32768;
inline constexpr qsizetype MaxDataBytes = MaxRecords * RecordBytes;

// The pairs of a data file's bytes, in file order. Nothing when the bytes are not a complete
// zlib stream, inflate to more than MaxDataBytes, or do not divide into whole records.
// An empty file is an empty table.
std::optional<QVector<TLanguage>> decodeLanguageData(const QByteArray& fileBytes);

// The data file of the pairs, texts in the current ANSI code page. Nothing when a text does
// not fit its field or there are more than MaxRecords pairs.
std::optional<QByteArray> encodeLanguageData(const QVector<TLanguage>& pairs);

// Reads and decodes a data file; nothing when it is missing, larger than any valid data file
// could be, or not valid.
std::optional<QVector<TLanguage>> readLanguageFile(const QString& path);

// Why a text cannot be stored in a data file in the current code page; empty when it can.
QString languageTextProblem(const QString& text);

} // namespace lanora::lang
