/*
 * Fills an RTF receipt template with a payment's amounts and writes the filled copy into the home
 * folder. splitLines keeps each line's own ending. fillReceipt replaces placeholders line by line
 * through replacePlaceholders and expands the last cafeteria line into one line per order. Every
 * inserted value passes through rtfEscape, and writeReceipt commits the result through QSaveFile.
 */
#include "desk/receipt.h"

#include "platform/ansi.h"
#include "platform/datetime.h"
#include "sessions/price_format.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace lanora::desk {

namespace {

const QByteArray CafeItems = QByteArrayLiteral("%CAFE_ITEMS%");

// A line of the template with its own line ending, so that the filled copy keeps the
// template's CRLF or LF.
struct Line {
    QByteArray text;
    QByteArray ending;
};

QList<Line> splitLines(const QByteArray& bytes) {
    QList<Line> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', from);
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        // A CR counts as part of the ending only right before a LF. For "a\r\nb" the lines are
        // {"a", "\r\n"} and {"b", ""}, and a lone CR elsewhere stays in the text.
        const qsizetype textEnd = end > from && bytes.at(end - 1) == '\r' ? end - 1 : end;
        lines.append({bytes.mid(from, textEnd - from),
                      bytes.mid(textEnd, (nl < 0 ? end : nl + 1) - textEnd)});
        from = nl < 0 ? bytes.size() : nl + 1;
    }
    return lines;
}

QByteArray money(double amount, const net::TCurrencyInfo& currency) {
    return rtfEscape(sessions::FormatMoney(amount, currency));
}

QList<QByteArray> orderLines(const ReceiptData& data) {
    QList<QByteArray> lines;
    for (const UnpaidOrder& order : data.orders) {
        QByteArray line;
        // A quantity of 1 shows only the item name; any other quantity is prefixed, as in "3 x
        // Tea:" followed by the order's total in the currency's format.
        if (order.quantity != 1)
            line = QByteArray::number(order.quantity) + " x ";
        line += rtfEscape(order.item) + ":    " + money(order.total, data.currency) + "\\par";
        lines.append(line);
    }
    return lines;
}

} // namespace

QByteArray replacePlaceholders(const QByteArray& text,
                               const QHash<QByteArray, QByteArray>& values) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // A '%' opens a name only when a second '%' follows. If the name is unknown, only the
        // first '%' is copied and scanning resumes right after it. So in "%X%DATE%" the second '%'
        // can still open DATE.
        const qsizetype close = text.at(i) == '%' ? text.indexOf('%', i + 1) : -1;
        if (close > i) {
            const auto value = values.constFind(text.mid(i + 1, close - i - 1));
            if (value != values.constEnd()) {
                out += *value;
                i = close + 1;
                continue;
            }
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

ReceiptAmounts receiptAmounts(const TClientRecord& record) {
    ReceiptAmounts a;
    a.vat = record.Vat;
    // The usage row's Cost includes the VAT, and its Collected leaves the cafeteria out. Cost
    // 11.80, Vat 1.80 and CafeCost 5 give usage 10, subtotal 15 and total 16.80, and Collected
    // 11.80 becomes 16.80 collected, remaining 0.
    a.usage = record.Cost - record.Vat;
    a.cafeteria = record.CafeCost;
    a.collected = record.Collected + record.CafeCost;
    return a;
}

QByteArray rtfEscape(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20 || u == 0x7F) {
            out += ' '; // a line break in a name must not break the receipt's lines
        } else if (u < 0x80) {
            out += char(u);
        } else if (const int byte = platform::AnsiCodePage::byteOf(c); byte >= 0x80) {
            out += "\\'" + QByteArray::number(byte, 16).rightJustified(2, '0');
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QByteArray fillReceipt(const QByteArray& rtfTemplate, const ReceiptData& data) {
    const ReceiptAmounts a = receiptAmounts(data.record);
    const net::TCurrencyInfo& cur = data.currency;
    const QHash<QByteArray, QByteArray> values = {
        {"DATE", rtfEscape(platform::dateToStr(data.today))},
        {"START_TIME", rtfEscape(platform::timeToStr(data.record.StartAt))},
        {"END_TIME", rtfEscape(platform::timeToStr(data.record.EndAt))},
        {"USAGE_COST", money(a.usage, cur)},
        {"CAFE_COST", money(a.cafeteria, cur)},
        {"SUB_TOTAL", money(a.subTotal(), cur)},
        {"VAT", money(a.vat, cur)},
        {"TOTAL", money(a.total(), cur)},
        {"COLLECTED", money(a.collected, cur)},
        {"REMAIN", money(a.remain(), cur)},
        {"CASHIER", rtfEscape(data.cashier)},
    };

    const QList<Line> lines = splitLines(rtfTemplate);
    qsizetype cafeLine = -1;
    // Searching from the end expands only the last line holding %CAFE_ITEMS%. Earlier such lines
    // keep the placeholder, since the value table has no CAFE_ITEMS.
    for (qsizetype i = lines.size() - 1; i >= 0 && cafeLine < 0; --i) {
        if (lines.at(i).text.contains(CafeItems))
            cafeLine = i;
    }
    // Without a cafeteria amount the line goes like an empty order list: a receipt never
    // shows the bare placeholder.
    const QList<QByteArray> orders =
        data.record.CafeCost > 0 ? orderLines(data) : QList<QByteArray>();

    QByteArray out;
    out.reserve(rtfTemplate.size() + 256);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines.at(i);
        if (i == cafeLine) {
            // The last line of the file may have no ending of its own; the items still need one
            // between them.
            const QByteArray between =
                line.ending.isEmpty() ? QByteArrayLiteral("\r\n") : line.ending;
            // The whole line is replaced, so other text on it is dropped. With no orders the line
            // vanishes together with its ending, and the last order takes the line's own ending.
            for (qsizetype k = 0; k < orders.size(); ++k)
                out += orders.at(k) + (k + 1 < orders.size() ? between : line.ending);
            continue;
        }
        out += replacePlaceholders(line.text, values) + line.ending;
    }
    return out;
}

ReceiptFile writeReceipt(const platform::HomeFolder& home, const ReceiptData& data,
                         QByteArray* filled, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return ReceiptFile::Failed;
    };
    QFile source(home.file(platform::files::ReceiptRtf));
    // A missing template is not a failure: NoTemplate leaves error untouched.
    if (!source.exists())
        return ReceiptFile::NoTemplate;
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(source.fileName(), source.errorString()));
    const QByteArray result = fillReceipt(source.readAll(), data);

    QSaveFile target(home.file(platform::files::TmpReceiptRtf));
    // QSaveFile replaces the old copy only on commit, so a short write leaves the previous file in
    // place. filled is set only after a successful commit.
    if (!target.open(QIODevice::WriteOnly) || target.write(result) != result.size() ||
        !target.commit())
        return fail(QStringLiteral("%1: %2").arg(target.fileName(), target.errorString()));
    if (filled)
        *filled = result;
    return ReceiptFile::Written;
}

} // namespace lanora::desk
