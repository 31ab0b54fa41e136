#pragma once

#include <QByteArrayView>

class QTextDocument;

namespace lanora::ui {

// Fills the document from RTF text the way the receipt and ticket templates use it:
// paragraphs (\par, \line), bold and italic (\b \i, \b0 \i0), font sizes (\fs in half points),
// alignment (\ql \qc \qr \qj, reset by \pard), character resets (\plain), tabs, escaped
// characters (\'hh in the ANSI code page, \uN with its fallback skipped, \\ \{ \}) and
// groups. Destinations that hold no text of the page (font, colour and style tables,
// document information, pictures, headers, anything marked \*) are skipped. Everything else
// RTF knows (tables, colours, fonts, lists) is read as plain paragraphs or ignored.
// Unbalanced braces and a missing "{\rtf" header do not stop the reading.
void readRtf(QByteArrayView rtf, QTextDocument& document);

} // namespace lanora::ui
