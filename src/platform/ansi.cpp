/*
 * Keeps one process-wide single-byte code page as two lookup tables: a 256-entry byte-to-UTF-16
 * array and a reverse hash. buildTable fills them by asking iconv to convert each byte alone;
 * select swaps in a new table under the mutex, and decode, encode and byteOf index the current
 * table. Until select succeeds the table is Windows-1252, or a Latin-1 identity table when iconv
 * lacks that name. The UTF-16LE helpers handle fixed-size zero-terminated fields on their own.
 */
#include "platform/ansi.h"

#include <QHash>
#include <QMutex>

#include <array>
#include <iconv.h>

namespace lanora::platform {

namespace {

struct Table {
    QString name;
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, uchar> fromUnicode;
};

// Builds the 256-entry table of a code page with iconv. Bytes the code page leaves undefined
// (0x81, 0x8D, ... in Windows-1252) map to the same code point, as Windows does.
bool buildTable(const QString& name, Table& table) {
    iconv_t cd = iconv_open("UTF-16LE", name.toLatin1().constData());
    if (cd == iconv_t(-1))
        return false;
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char out[8] = {};
        char* inp = &in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        // Resets the converter's state before every byte so a failed or partial conversion cannot
        // affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        char16_t unit = char16_t(b);
        if (rc == size_t(-1))
            ++undefined;
        // Two output bytes are one UTF-16 unit, read little-endian: out {0xAC, 0x20} gives U+20AC.
        if (rc != size_t(-1) && sizeof out - outLeft == 2)
            unit = char16_t(uchar(out[0]) | (uchar(out[1]) << 8));
        else if (rc != size_t(-1) && sizeof out - outLeft > 2) {
            iconv_close(cd);
            return false; // not a single-byte code page
        }
        table.toUnicode[size_t(b)] = unit;
    }
    iconv_close(cd);
    if (undefined > 32)
        return false; // a multi-byte encoding: most high bytes are incomplete sequences
    table.fromUnicode.clear();
    // Filled from 255 down so that when two bytes share a code point the later insert, the lower
    // byte, wins.
    for (int b = 255; b >= 0; --b)
        table.fromUnicode.insert(table.toUnicode[size_t(b)], uchar(b));
    table.name = name;
    return true;
}

QMutex mutex;
Table& table() {
    static Table t = [] {
        Table init;
        if (!buildTable(QStringLiteral("WINDOWS-1252"), init)) {
            for (int b = 0; b < 256; ++b)
                init.toUnicode[size_t(b)] = char16_t(b);
            for (int b = 0; b < 256; ++b)
                init.fromUnicode.insert(char16_t(b), uchar(b));
            init.name = QStringLiteral("ISO-8859-1");
        }
        return init;
    }();
    return t;
}

} // namespace

bool AnsiCodePage::select(const QString& name) {
    Table fresh;
    if (!buildTable(name.toUpper(), fresh))
        return false;
    QMutexLocker lock(&mutex);
    // The new table is built before locking, so the lock covers only the move.
    table() = std::move(fresh);
    return true;
}

QString AnsiCodePage::current() {
    QMutexLocker lock(&mutex);
    return table().name;
}

QString AnsiCodePage::decode(QByteArrayView bytes) {
    const Table& t = table();
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(t.toUnicode[uchar(bytes[i])]);
    return s;
}

QByteArray AnsiCodePage::encode(const QString& text) {
    const Table& t = table();
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(t.fromUnicode.value(text[i].unicode(), uchar('?')));
    return out;
}

int AnsiCodePage::byteOf(QChar c) {
    const Table& t = table();
    auto it = t.fromUnicode.constFind(c.unicode());
    return it == t.fromUnicode.cend() ? -1 : int(*it);
}

QByteArray toUtf16Le(const QString& text, int units) {
    QByteArray out(qsizetype(units) * 2, '\0');
    // One unit is kept for the terminator: units 4 and "hello" give the bytes of "hel" followed by
    // two zero bytes from the zero-filled buffer.
    const qsizetype n = qMin<qsizetype>(text.size(), units - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        out[i * 2] = char(u & 0xFF);
        out[i * 2 + 1] = char(u >> 8);
    }
    return out;
}

QString fromUtf16Le(QByteArrayView bytes) {
    QString s;
    // A trailing odd byte is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (u == 0)
            break;
        s.append(QChar(u));
    }
    return s;
}

} // namespace lanora::platform
