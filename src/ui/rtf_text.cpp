#include "ui/rtf_text.h"

#include "platform/ansi.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace lanora::ui {

namespace {

constexpr int DefaultHalfPoints = 24; // RTF's 12 pt
constexpr int MaxHalfPoints = 3276;

struct CharState {
    bool bold = false;
    bool italic = false;
    int halfPoints = DefaultHalfPoints;
    // Defaulted equality lets text() merge consecutive characters of the same format into one run.
    bool operator==(const CharState&) const = default;
};

// What a group saves and its closing brace restores.
struct GroupState {
    CharState chars;
    Qt::Alignment align = Qt::AlignLeft;
    bool skip = false; // inside a destination whose text is not part of the page
    int unicodeFallback = 1;
};

struct Run {
    QString text;
    CharState chars;
};

struct Paragraph {
    Qt::Alignment align = Qt::AlignLeft;
    CharState endChars; // the format of the paragraph mark: the height of an empty line
    QList<Run> runs;
};

const QSet<QByteArray>& skippedDestinations() {
    static const QSet<QByteArray> names = {
        "fonttbl",
        "colortbl",
        "stylesheet",
        "info",
        "pict",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "object",
        "fldinst",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "themedata",
        "datastore",
        "latentstyles",
        "xmlnstbl",
        "filetbl",
        "revtbl",
        "colorschememapping",
        "footnote",
        "annotation",
        "pgdsctbl",
    };
    return names;
}

QChar namedCharacter(const QByteArray& word) {
    static const QHash<QByteArray, char16_t> chars = {
        {"emdash", u'\u2014'},    {"endash", u'\u2013'},  {"bullet", u'\u2022'},
        {"lquote", u'\u2018'},    {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
    };
    // Unknown words map to 0, a null QChar, which keyword() reads as "not a named character".
    return QChar(chars.value(word, 0));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

class RtfReader {
public:
    explicit RtfReader(QByteArrayView in) : in_(in) {}

    // Text after the last paragraph mark becomes a final paragraph only if it has runs, so input
    // ending right after \par adds no empty paragraph.
    QList<Paragraph> read() {
        while (pos_ < in_.size()) {
            const char c = in_.at(pos_++);
            switch (c) {
            case '{':
                stack_.append(state_);
                fallbackLeft_ = 0;
                break;
            case '}':
                // A surplus closing brace with nothing saved is ignored, and the current state
                // carries on.
                if (!stack_.isEmpty())
                    state_ = stack_.takeLast();
                fallbackLeft_ = 0;
                break;
            case '\\':
                control();
                break;
            case '\r':
            case '\n':
                break; // line breaks of the file are not line breaks of the page
            default:
                character(platform::fromAnsi(QByteArrayView(&c, 1)));
            }
        }
        if (!current_.runs.isEmpty())
            endParagraph();
        return done_;
    }

private:
    void control() {
        // A backslash at the very end of the input is dropped.
        if (pos_ >= in_.size())
            return;
        const char c = in_.at(pos_);
        if (!isLetter(c)) {
            ++pos_;
            symbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && isLetter(in_.at(pos_)))
            ++pos_;
        const QByteArray word = in_.sliced(start, pos_ - start).toByteArray();
        std::optional<int> param;
        qsizetype at = pos_;
        // A minus sign without digits leaves pos_ on the '-', so it is read as text afterwards.
        const bool negative = at < in_.size() && in_.at(at) == '-';
        if (negative)
            ++at;
        if (at < in_.size() && isDigit(in_.at(at))) {
            long long value = 0;
            for (; at < in_.size() && isDigit(in_.at(at)); ++at)
                value = std::min(value * 10 + (in_.at(at) - '0'), 0x7FFFFFFFLL);
            param = int(negative ? -value : value);
            pos_ = at;
        }
        if (pos_ < in_.size() && in_.at(pos_) == ' ')
            ++pos_; // the space that ends a control word belongs to it
        keyword(word, param);
    }

    void symbol(char c) {
        switch (c) {
        case '\'': {
            // \'hh needs two hex digits. On a malformed escape only the quote is consumed, and
            // what follows is read as ordinary text.
            const int hi = pos_ < in_.size() ? hexValue(in_.at(pos_)) : -1;
            const int lo = pos_ + 1 < in_.size() ? hexValue(in_.at(pos_ + 1)) : -1;
            if (hi < 0 || lo < 0)
                return;
            pos_ += 2;
            const char byte = char(hi * 16 + lo);
            character(platform::fromAnsi(QByteArrayView(&byte, 1)));
            return;
        }
        case '\\':
        case '{':
        case '}':
            character(QString(QLatin1Char(c)));
            return;
        case '~':
            character(QString(QChar(0x00A0)));
            return;
        case '_':
            character(QString(QChar(0x2011)));
            return;
        case '*':
            // The flag lives in the group state, so the closing brace of the starred group
            // restores the earlier value.
            state_.skip = true;
            return;
        case '\r':
        case '\n':
            // A backslash followed by a raw line break ends the paragraph, as \par does.
            endParagraph();
            return;
        default:
            return; // \- (optional hyphen), \| and others print nothing
        }
    }

    void keyword(const QByteArray& word, std::optional<int> param) {
        // A flag word without a parameter or with a nonzero one switches on, so \b sets bold and
        // \b0 clears it.
        const bool on = !param || *param != 0;
        // Destination names are tested first, so their text is suppressed from here to the group's
        // end.
        if (skippedDestinations().contains(word)) {
            state_.skip = true;
        } else if (word == "par" || word == "sect" || word == "page") {
            endParagraph();
        } else if (word == "line") {
            text(QString(QChar::LineSeparator));
        } else if (word == "tab") {
            text(QStringLiteral("\t"));
        } else if (word == "pard") {
            state_.align = Qt::AlignLeft;
        } else if (word == "plain") {
            state_.chars = CharState{};
        } else if (word == "b") {
            state_.chars.bold = on;
        } else if (word == "i") {
            state_.chars.italic = on;
        } else if (word == "fs") {
            // A size no printer can lay out is read as the default.
            state_.chars.halfPoints =
                param && *param > 0 && *param <= MaxHalfPoints ? *param : DefaultHalfPoints;
        } else if (word == "ql") {
            state_.align = Qt::AlignLeft;
        } else if (word == "qc") {
            state_.align = Qt::AlignHCenter;
        } else if (word == "qr") {
            state_.align = Qt::AlignRight;
        } else if (word == "qj") {
            state_.align = Qt::AlignJustify;
        } else if (word == "uc") {
            // An absent or negative count is read as 1.
            state_.unicodeFallback = param && *param >= 0 ? *param : 1;
        } else if (word == "u" && param && *param >= -32768 && *param <= 0xFFFF) {
            text(QString(QChar(char16_t(*param < 0 ? *param + 65536 : *param))));
            // Only characters passed to character() count against this; control words such as \par
            // between them do not.
            fallbackLeft_ = state_.unicodeFallback;
        } else if (const QChar named = namedCharacter(word); !named.isNull()) {
            text(QString(named));
        }
    }

    // One character of the text, which may be the fallback of a preceding \u.
    void character(const QString& c) {
        if (fallbackLeft_ > 0) {
            --fallbackLeft_;
            return;
        }
        text(c);
    }

    void text(const QString& t) {
        // Skipped text still used up any fallback count, because character() decrements before
        // calling here.
        if (state_.skip)
            return;
        if (!current_.runs.isEmpty() && current_.runs.last().chars == state_.chars)
            current_.runs.last().text += t;
        else
            current_.runs.append({t, state_.chars});
    }

    void endParagraph() {
        // A paragraph mark inside a skipped destination, such as a header, does not end a page
        // paragraph.
        if (state_.skip)
            return;
        // Alignment and format are taken at the mark, not at the paragraph's start, so
        // "text\qc\par" is centred.
        current_.align = state_.align;
        current_.endChars = state_.chars;
        done_.append(current_);
        current_ = Paragraph{};
    }

    QByteArrayView in_;
    qsizetype pos_ = 0;
    GroupState state_;
    QList<GroupState> stack_;
    int fallbackLeft_ = 0;
    Paragraph current_;
    QList<Paragraph> done_;
};

QTextCharFormat charFormat(const CharState& chars) {
    QTextCharFormat f;
    f.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(chars.italic);
    // 24 half points become 12.0 pt.
    f.setFontPointSize(chars.halfPoints / 2.0);
    return f;
}

} // namespace

void readRtf(QByteArrayView rtf, QTextDocument& document) {
    const QList<Paragraph> paragraphs = RtfReader(rtf).read();
    document.clear();
    QTextCursor cursor(&document);
    // With no paragraphs the document stays cleared.
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& p = paragraphs.at(i);
        QTextBlockFormat block;
        block.setAlignment(p.align);
        // The first paragraph reuses the block a cleared document already holds. Later ones insert
        // new blocks, so there is no leading empty line.
        if (i == 0) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(charFormat(p.endChars));
        } else {
            cursor.insertBlock(block, charFormat(p.endChars));
        }
        for (const Run& run : p.runs)
            cursor.insertText(run.text, charFormat(run.chars));
    }
}

} // namespace lanora::ui
