// The RTF reader behind printed receipts: text, paragraphs, formats and what it skips.

#include "platform/ansi.h"
#include "qt_app.h"
#include "support/text.h"
#include "ui/rtf_text.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::ui;

namespace {

using lanora::test::s;

// A fresh document per call, so no case sees text left by another.
QString plainText(const char* rtf) {
    QTextDocument doc;
    readRtf(QByteArrayView(rtf), doc);
    // The raw text keeps line separators and no-break spaces; blocks are written as "\n".
    return doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The character format at the first occurrence of a word.
QTextCharFormat formatOf(QTextDocument& doc, const char* word) {
    // A null cursor means the word is missing; the test then fails here, naming the word.
    const QTextCursor found = doc.find(s(word));
    EXPECT_FALSE(found.isNull()) << word;
    return found.charFormat();
}

TEST(RtfText, TextOfTheTemplate) {
    test::qtApp();
    // The code page is set first, so \'e9, \'80 and the raw byte 0xE9 in the table decode through
    // WINDOWS-1252.
    ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252")));
    struct Case {
        const char* name;
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {"paragraphs", "{\\rtf1 One\\par Two\\par}", "One\nTwo"},
        {"text after the last par", "{\\rtf1 One\\par Two}", "One\nTwo"},
        {"empty paragraphs kept", "{\\rtf1 A\\par\\par B\\par}", "A\n\nB"},
        {"file line breaks are no breaks", "{\\rtf1 A\r\nB\nC}", "ABC"},
        {"backslash-newline is a paragraph", "{\\rtf1 A\\\r\nB}", "A\nB"},
        {"line break inside a paragraph", "{\\rtf1 A\\line B}", "A\u2028B"},
        {"one space ends a control word", "{\\rtf1\\b  two}", " two"},
        {"a number ends one too", "{\\rtf1\\fs20x}", "x"},
        {"tab", "{\\rtf1 Total:\\tab 5.00}", "Total:\t5.00"},
        {"escaped specials", "{\\rtf1 \\\\ \\{ \\}}", "\\ { }"},
        {"hex in the code page", "{\\rtf1 Caf\\'e9 \\'80}", "Café €"},
        {"raw code-page byte", "{\\rtf1 Caf\xe9}", "Café"},
        {"unicode with its fallback", "{\\rtf1 \\u1046?\\u-10179?\\u-8704?}", "Ж😀"},
        {"fallback written as hex", "{\\rtf1 \\u1046\\'3f!}", "Ж!"},
        {"uc2 skips two", "{\\rtf1\\uc2 \\u1046??x}", "Жx"},
        {"uc0 skips none", "{\\rtf1\\uc0 \\u1046 x}", "Жx"},
        {"named characters", "{\\rtf1 \\bullet\\emdash\\ldblquote\\rdblquote}", "•—“”"},
        {"nonbreaking space", "{\\rtf1 a\\~b}", "a\u00A0b"},
        {"optional hyphen prints nothing", "{\\rtf1 re\\-ceipt}", "receipt"},
        {"font table skipped", "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}Hi}", "Hi"},
        {"colour and style tables skipped",
         "{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}Hi}", "Hi"},
        {"info skipped", "{\\rtf1{\\info{\\title T}{\\author A}}Hi}", "Hi"},
        {"picture skipped", "{\\rtf1 a{\\pict\\pngblip 89504e47}b}", "ab"},
        {"starred destination skipped", "{\\rtf1 a{\\*\\generator Writer;}b}", "ab"},
        {"unknown starred word skipped", "{\\rtf1 a{\\*\\xyz{\\b nested}\\par}b}", "ab"},
        {"par inside a skipped group", "{\\rtf1 a{\\info x\\par}b}", "ab"},
        {"groups of text kept", "{\\rtf1 a{\\b b}c}", "abc"},
        {"unknown words ignored", "{\\rtf1\\ansi\\deff0\\viewkind4\\sl240\\slmult1 a}", "a"},
        {"missing header", "plain", "plain"},
        {"unbalanced closing brace", "{\\rtf1 a}}b", "ab"},
        {"unclosed group", "{\\rtf1 a{\\b b", "ab"},
        {"truncated hex escape keeps what follows", "{\\rtf1 a\\'4", "a4"},
        {"lone backslash at the end", "a\\", "a"},
        {"huge numbers", "{\\rtf1\\fs99999999999999 a\\u99999999 b}", "ab"},
        {"empty", "", ""},
    };
    // Each case names itself on failure, so one broken rule does not hide the others.
    for (const Case& c : cases)
        EXPECT_EQ(plainText(c.rtf), s(c.text)) << c.name;
}

// \fs counts half-points (\fs20 is 10 points, \fs36 is 18). A closing brace restores the format in
// force when its group opened, \b0 and \i0 switch off, and \plain returns to 12-point regular.
TEST(RtfText, CharacterFormatsFollowTheGroups) {
    test::qtApp();
    QTextDocument doc;
    readRtf("{\\rtf1\\fs20 small {\\b bold {\\i both}} plain\\b on\\b0 off "
            "\\i1 it\\i0 \\fs36 big\\plain reset}",
            doc);
    struct Case {
        const char* word;
        bool bold;
        bool italic;
        double points;
    };
    const Case cases[] = {
        {"small", false, false, 10}, {"bold", true, false, 10}, {"both", true, true, 10},
        {"plain", false, false, 10}, {"on", true, false, 10},   {"off", false, false, 10},
        {"it", false, true, 10},     {"big", false, false, 18}, {"reset", false, false, 12},
    };
    for (const Case& c : cases) {
        const QTextCharFormat f = formatOf(doc, c.word);
        EXPECT_EQ(f.fontWeight() == QFont::Bold, c.bold) << c.word;
        EXPECT_EQ(f.fontItalic(), c.italic) << c.word;
        EXPECT_DOUBLE_EQ(f.fontPointSize(), c.points) << c.word;
    }
}

TEST(RtfText, AlignmentBelongsToTheParagraphAndPardResetsIt) {
    test::qtApp();
    QTextDocument doc;
    // Alignment lasts across \par until \pard sets left again. The group around "Grouped" restores
    // the justified alignment for "After".
    readRtf("{\\rtf1\\qc Title\\par Date\\par\\pard Left\\par\\qr Right\\par"
            "\\qj Just\\par{\\qc Grouped\\par}After\\par}",
            doc);
    const std::pair<const char*, Qt::Alignment> expected[] = {
        {"Title", Qt::AlignHCenter}, {"Date", Qt::AlignHCenter}, {"Left", Qt::AlignLeft},
        {"Right", Qt::AlignRight},   {"Just", Qt::AlignJustify}, {"Grouped", Qt::AlignHCenter},
        {"After", Qt::AlignJustify},
    };
    // Seven blocks for seven \par marks: the closing \par leaves no empty block after it.
    ASSERT_EQ(doc.blockCount(), int(std::size(expected)));
    QTextBlock block = doc.begin();
    for (const auto& [text, align] : expected) {
        EXPECT_EQ(block.text(), s(text));
        EXPECT_EQ(block.blockFormat().alignment(), align) << text;
        block = block.next();
    }
}

TEST(RtfText, EmptyLinesKeepTheSizeOfTheirMark) {
    test::qtApp();
    QTextDocument doc;
    // The empty middle paragraph keeps the \fs48 size (24 points) set just before its \par.
    readRtf("{\\rtf1 a\\par\\fs48\\par b\\par}", doc);
    ASSERT_EQ(doc.blockCount(), 3);
    EXPECT_DOUBLE_EQ(doc.findBlockByNumber(1).charFormat().fontPointSize(), 24);
}

TEST(RtfText, ReadingAgainReplacesTheDocument) {
    test::qtApp();
    QTextDocument doc;
    readRtf("{\\rtf1 first\\par second}", doc);
    // A second read clears what the first left in the document.
    readRtf("{\\rtf1 third}", doc);
    EXPECT_EQ(doc.toPlainText(), s("third"));
}

} // namespace
