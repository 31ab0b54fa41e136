/*
 * Checks the language file: encodeLanguageData packs text pairs into a zlib stream of fixed
 * records, each two zero-padded fields of TextFieldBytes in the process's ANSI code page, and
 * decodeLanguageData reads them back. parseLanguageSource turns tab-separated source text into
 * pairs plus problems, and formatLanguageSource writes pairs back as source. Because the code page
 * decides the bytes, tests switch it through a scoped CodePage guard. The tests cover round trips,
 * rejected source lines, damaged streams, field edges and reading a file from disk.
 */
#include "lang/language_file.h"
#include "lang/language_source.h"
#include "platform/ansi.h"
#include "platform/zlib.h"
#include "support/text.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lanora::lang;
using namespace lanora::platform;

namespace {

using lanora::test::s;

// Restores the process code page a test switches.
class CodePage {
public:
    // The previous page is saved before switching; the destructor restores it even when an ASSERT
    // returns early, so later tests see the original page.
    explicit CodePage(const char* name) : previous_(AnsiCodePage::current()) {
        EXPECT_TRUE(AnsiCodePage::select(QString::fromLatin1(name)));
    }
    ~CodePage() { AnsiCodePage::select(previous_); }

private:
    QString previous_;
};

// Builds one raw record by padding each text with zeros to TextFieldBytes; "Open" is followed by
// TextFieldBytes - 4 zeros. Both texts must fit their field.
QByteArray record(const QByteArray& base, const QByteArray& translated) {
    QByteArray r = base;
    r.append(TextFieldBytes - base.size(), '\0');
    r.append(translated);
    r.append(TextFieldBytes - translated.size(), '\0');
    return r;
}

} // namespace

TEST(LanguageFile, RecordsAreFixedFieldsOfAnsiText) {
    CodePage cp("WINDOWS-1252");
    const auto data = encodeLanguageData({{s("Open"), s("Öffnen")}, {s("€"), s("Euro")}});
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(uchar(data->at(0)), 0x78); // a bare zlib stream
    const auto raw = zInflate(*data, MaxDataBytes);
    ASSERT_TRUE(raw.has_value());
    // In Windows-1252, Ö is 0xD6 and € is 0x80. The literal is split so that "ff" is not read as
    // part of the \xD6 escape.
    EXPECT_EQ(*raw, record("Open", "\xD6"
                                   "ffnen") +
                        record("\x80", "Euro"));
}

TEST(LanguageFile, SourceBuiltByTheToolRoundTrips) {
    struct Case {
        const char* codePage;
        const char* source;
    };
    // A text exactly MaxTextBytes long is added to each source: the longest that must still be
    // accepted.
    const QString longest(MaxTextBytes, QLatin1Char('x'));
    const Case cases[] = {
        {"WINDOWS-1252", "Open\tÖffnen\r\n# a comment\n\n"
                         "Line one\\r\\nLine two\tZeile eins\\r\\nZeile zwei\n"
                         "Price\tPreis in €\twith a tab\n"
                         "Open\tAuf\n"},
        {"WINDOWS-1254", "Exit\tÇıkış\nWarning\tDİKKAT ğüşöç\n"},
    };
    for (const Case& c : cases) {
        CodePage cp(c.codePage);
        const LanguageSource source =
            parseLanguageSource(QByteArray(c.source) + (longest + s("\ty\n")).toUtf8());
        EXPECT_TRUE(source.problems.isEmpty()) << source.problems.join(s("; ")).toStdString();
        const auto data = encodeLanguageData(source.pairs);
        ASSERT_TRUE(data.has_value()) << c.codePage;
        const auto back = decodeLanguageData(*data);
        ASSERT_TRUE(back.has_value()) << c.codePage;
        EXPECT_EQ(*back, source.pairs) << c.codePage;
        // Formatting the decoded pairs and parsing them again gives the same pairs, so the source
        // text round-trips too.
        EXPECT_EQ(parseLanguageSource(formatLanguageSource(*back)).pairs, source.pairs);
    }
    CodePage cp("WINDOWS-1252");
    // Only the first tab splits a line, so the translation "Preis\tmit Tab" keeps its tab, and the
    // \r of a \r\n ending is dropped.
    const LanguageSource first = parseLanguageSource("Open\tÖffnen\r\nPrice\tPreis\tmit Tab\n");
    ASSERT_EQ(first.pairs.size(), 2);
    EXPECT_EQ(first.pairs[0], (TLanguage{s("Open"), s("Öffnen")}));
    EXPECT_EQ(first.pairs[1], (TLanguage{s("Price"), s("Preis\tmit Tab")}));
}

TEST(LanguageFile, SourceLinesThatCannotBeStoredAreReported) {
    CodePage cp("WINDOWS-1252");
    struct Case {
        QByteArray line;
        const char* why;
    };
    const Case cases[] = {
        {"Open Öffnen", "no tab"},
        {"\tÖffnen", "empty text"},
        {"Open\t", "empty translation"},
        {"&Open\tÖffnen", "an accelerator mark in the program's text"},
        {"Exit\tÇıkış", "letters outside the code page"},
        {QByteArray(MaxTextBytes + 1, 'x') + "\ty", "a text too long for its field"},
        {"x\t" + QByteArray(MaxTextBytes + 1, 'y'), "a translation too long for its field"},
    };
    for (const Case& c : cases) {
        const LanguageSource source = parseLanguageSource("# header\nGood\tGut\n" + c.line + "\n");
        EXPECT_EQ(source.pairs.size(), 1) << c.why;
        ASSERT_EQ(source.problems.size(), 1) << c.why;
        EXPECT_TRUE(source.problems[0].startsWith(s("line 3:"))) << c.why;
    }
    // The encoder also refuses a text one byte over the limit.
    EXPECT_FALSE(encodeLanguageData({{QString(MaxTextBytes + 1, QLatin1Char('x')), s("y")}}));
}

TEST(LanguageFile, DamagedStreamsAreRefusedAndAPartialLastRecordIsDropped) {
    const QByteArray good = record("Open", "Auf") + record("Close", "Zu");
    const QByteArray stream = zCompress(good);
    struct Case {
        QByteArray bytes;
        const char* what;
    };
    const Case cases[] = {
        {stream.left(stream.size() / 2), "truncated stream"},
        {stream.left(stream.size() - 1), "stream without its last byte"},
        {QByteArray("not a language file at all"), "garbage"},
        {zCompress(QByteArray(MaxDataBytes + RecordBytes, '\0')), "more records than allowed"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeLanguageData(c.bytes).has_value()) << c.what;

    // A partial record at the end is no record; the whole records before it are kept.
    EXPECT_EQ(decodeLanguageData(zCompress(good.left(good.size() - 1)))->size(), 1);
    const auto kept = decodeLanguageData(zCompress(good + QByteArray(10, 'x')));
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (QVector<TLanguage>{{s("Open"), s("Auf")}, {s("Close"), s("Zu")}}));

    // Corrupt bytes inside a stream must never crash; what survives is whole records.
    for (qsizetype at = 0; at < stream.size(); ++at) {
        QByteArray flipped = stream;
        flipped[at] = char(flipped[at] ^ 0x5A);
        if (const auto pairs = decodeLanguageData(flipped)) {
            EXPECT_LE(pairs->size(), 2);
        }
    }
}

TEST(LanguageFile, EdgesOfTheRecordLayout) {
    // Empty data: an empty table, both as an empty file and as an empty stream.
    EXPECT_EQ(decodeLanguageData(QByteArray()), QVector<TLanguage>{});
    EXPECT_EQ(decodeLanguageData(zCompress(QByteArray())), QVector<TLanguage>{});

    // A field filled to its end without a terminator is read whole and no further; bytes
    // after the first zero are padding, whatever they hold.
    CodePage cp("WINDOWS-1252");
    QByteArray full(TextFieldBytes, 'a');
    // "Auf", a zero, then 'z' to the field's end: 3 + 1 + (TextFieldBytes - 4) bytes, one field
    // exactly.
    QByteArray padded = QByteArray("Auf") + '\0' + QByteArray(TextFieldBytes - 4, 'z');
    const auto pairs = decodeLanguageData(zCompress(full + padded));
    ASSERT_TRUE(pairs.has_value());
    ASSERT_EQ(pairs->size(), 1);
    EXPECT_EQ(pairs->at(0).base, QString(TextFieldBytes, QLatin1Char('a')));
    EXPECT_EQ(pairs->at(0).translated, s("Auf"));
}

TEST(LanguageFile, ReadFromDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.lng"));
    // A missing file gives no value rather than an empty table.
    EXPECT_FALSE(readLanguageFile(path).has_value()); // missing

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The encoded stream is written unchanged, so a language file on disk is just that stream.
    file.write(*encodeLanguageData({{s("Open"), s("Auf")}}));
    file.close();
    const auto pairs = readLanguageFile(path);
    ASSERT_TRUE(pairs.has_value());
    EXPECT_EQ(*pairs, (QVector<TLanguage>{{s("Open"), s("Auf")}}));
}
