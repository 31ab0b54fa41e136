#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace lanora::platform {

// Single-byte "ANSI" text as the wire records and stored records carry it. The code page is
// the machine's, as on the PCs: one per process, set from the settings at start
// (default Windows-1252), like the system code page it stands for.
class AnsiCodePage {
public:
    // Loads a single-byte code page by its iconv name ("WINDOWS-1252", "WINDOWS-1254", ...).
    // Returns false and keeps the current one when the name is unknown or not single-byte.
    static bool select(const QString& name);
    static QString current();

    static QString decode(QByteArrayView bytes);
    // Characters the code page cannot hold become '?'.
    static QByteArray encode(const QString& text);
    // Byte value of one character in the code page, or -1 when it has none.
    static int byteOf(QChar c);
};

inline QString fromAnsi(QByteArrayView bytes) {
    return AnsiCodePage::decode(bytes);
}
inline QByteArray toAnsi(const QString& text) {
    return AnsiCodePage::encode(text);
}

// UTF-16LE: zero-terminated text in a fixed number of 16-bit units (the terminator included
// in the count); longer text is cut to units - 1 characters.
QByteArray toUtf16Le(const QString& text, int units);
// Reads UTF-16LE up to the first zero unit or the end of the bytes.
QString fromUtf16Le(QByteArrayView bytes);

} // namespace lanora::platform
