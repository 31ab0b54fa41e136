/*
 * Turns a report or a day close into export bytes: a report becomes an XHTML page or a
 * semicolon-separated CSV, and a day close becomes an HTML page with embedded PNG charts. Helpers
 * in the unnamed namespace escape text, quote CSV cells and build table rows and money tables.
 * cellText formats a value by its column format and serves both the report page and the CSV's date
 * columns. summaryPage asks an optional ChartRenderer to draw the bars from revenueHourBars and
 * revenueDayBars, then passes the PNG bytes to summaryHtml; every page and file is encoded as
 * UTF-8.
 */
#include "desk/report_export.h"

#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "sessions/price_format.h"

#include <cmath>
#include <functional>

namespace lanora::desk {

namespace {

using lang::tx;

// A text as XML character data: markup escaped, and the control characters that no XML
// document may hold left out, so that whatever a PC or an operator typed keeps the page
// well formed.
QString escaped(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    // Any character below 0x20 other than tab, LF and CR is dropped, so a bell character (0x07)
    // typed into a name simply vanishes.
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            clean += c;
    // Escaping runs on the already filtered text, so the entities for <, >, & and " are added only
    // to characters that survive.
    return clean.toHtmlEscaped();
}

QString labelled(const char* label, const QString& value) {
    // The label is translated before it is joined, giving lines such as "Total Records: 3".
    return QStringLiteral("%1: %2").arg(tx(label), value);
}

QString paragraph(const QString& text) {
    // Label and value are escaped together here, so callers pass raw text.
    return QStringLiteral("<p>%1</p>\n").arg(escaped(text));
}

QString moneyText(qint64 stored, const net::TCurrencyInfo& currency) {
    // The stored integer is converted to money units by fromCurrency before the currency formats
    // it.
    return sessions::FormatMoney(platform::fromCurrency(stored), currency);
}

// ---- CSV ----------------------------------------------------------------------------------

bool runsAsFormula(const QString& text) {
    static const QString leads = QStringLiteral("=+-@");
    // Only the first character is checked, and empty text never counts as a formula.
    return !text.isEmpty() && leads.contains(text.front());
}

QString quoted(const QString& text) {
    QString cell = text;
    // Quotes are doubled first; the apostrophe then goes inside the opening quote, so =SUM(A1) is
    // written as "'=SUM(A1)".
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (runsAsFormula(text))
        cell.prepend(QLatin1Char('\''));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

// A caption stays bare unless a spreadsheet would split it or run it.
QString captionCell(const QString& caption) {
    // A separator, a quote or a line break would split or shift the header line, so such a caption
    // is quoted; "Cost; net" becomes "Cost; net" in quotes.
    const bool plain = !runsAsFormula(caption) && !caption.contains(QLatin1Char(';')) &&
                       !caption.contains(QLatin1Char('"')) &&
                       !caption.contains(QLatin1Char('\n')) && !caption.contains(QLatin1Char('\r'));
    return plain ? caption : quoted(caption);
}

QString csvCell(const QVariant& value, ColumnFormat format) {
    switch (format) {
    case ColumnFormat::Text:
        // Text is always quoted, even when plain, so its quotes can be doubled and formulas
        // neutralised.
        return quoted(value.toString());
    case ColumnFormat::Money:
        // %f always prints six decimals; 12.5 money units become 12.500000.
        return QString::asprintf("%f", platform::fromCurrency(value.toLongLong()));
    case ColumnFormat::Minutes:
    case ColumnFormat::Integer:
        return QString::asprintf("%d", value.toInt());
    case ColumnFormat::DateTime:
    case ColumnFormat::Date:
    case ColumnFormat::Time:
        // Date columns reuse the page's text; the empty currency is never read by these cases.
        return cellText(value, format, {});
    }
    // Reached only for a format that matches no case, giving an empty cell.
    return {};
}

// ---- the summary --------------------------------------------------------------------------

QString row(const QStringList& cells, const char* tag = "td") {
    QString out = QStringLiteral("<tr>");
    for (const QString& c : cells)
        out += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), escaped(c));
    return out + QStringLiteral("</tr>\n");
}

QString moneyTable(const char* keyCaption, const QVector<MoneyLine>& lines,
                   const std::function<QString(const QString&)>& keyText,
                   const net::TCurrencyInfo& currency) {
    QString out = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n");
    // keyText turns each line's key into its shown text, so operations and cashiers share one
    // table layout.
    out += row({tx(keyCaption), tx("Count"), tx("Collected")}, "th");
    for (const MoneyLine& l : lines)
        out += row({keyText(l.key), QString::number(l.count), moneyText(l.collected, currency)});
    return out + QStringLiteral("</table>\n");
}

QString chart(const char* title, const QByteArray& png) {
    // An empty PNG yields nothing at all, not even an empty image element.
    if (png.isEmpty())
        return {};
    // The picture carries its title; a heading of its own could end a page without it.
    return QStringLiteral("<p><img src=\"data:image/png;base64,%2\" alt=\"%1\" /></p>\n")
        .arg(escaped(tx(title)), QString::fromLatin1(png.toBase64()));
}

QString dateLines(const ExportHeading& heading) {
    // With showAll, both date lines are left out.
    if (heading.showAll)
        return {};
    return paragraph(labelled("Start Date", heading.startDate.toString(Qt::ISODate))) +
           paragraph(labelled("End Date", heading.endDate.toString(Qt::ISODate)));
}

} // namespace

QString durationText(qint64 minutes) {
    // Hours and minutes are padded from the absolute value and the sign is put back in front;
    // -2030 minutes give "-33:50:00".
    const qint64 m = minutes < 0 ? -minutes : minutes;
    return QStringLiteral("%1%2:%3:00")
        .arg(minutes < 0 ? QStringLiteral("-") : QString())
        .arg(m / 60, 2, 10, QLatin1Char('0'))
        .arg(m % 60, 2, 10, QLatin1Char('0'));
}

QString cellText(const QVariant& value, ColumnFormat format, const net::TCurrencyInfo& currency) {
    switch (format) {
    case ColumnFormat::Text:
        return value.toString();
    case ColumnFormat::DateTime:
        // A zero value counts as unset and shows as empty text.
        return value.toDouble() == 0 ? QString() : platform::dateTimeToStr(value.toDouble());
    case ColumnFormat::Date:
        return value.toDouble() == 0 ? QString() : platform::dateToStr(value.toDouble());
    case ColumnFormat::Time:
        return value.toDouble() == 0 ? QString() : platform::timeToStr(value.toDouble());
    case ColumnFormat::Money:
        return moneyText(value.toLongLong(), currency);
    case ColumnFormat::Minutes:
    case ColumnFormat::Integer:
        // Minutes stay a plain count here; durationText is not applied.
        return QString::number(value.toLongLong());
    }
    return {};
}

QByteArray reportXhtml(const Report& report, const ExportHeading& heading) {
    // Escaped once, then used for both the title and the h1 heading.
    const QString title = escaped(heading.caption);
    QString page = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n");
    page += QStringLiteral("<title>%1</title>\n").arg(title);
    page += QStringLiteral("<style type=\"text/css\">\n"
                           "table { border-collapse: collapse; }\n"
                           "th, td { width: 10%; border: 1px solid #808080; padding: 2px 4px; }\n"
                           "th { background-color: #d3d3d3; }\n"
                           "</style>\n</head>\n<body>\n");
    page += QStringLiteral("<h1>%1</h1>\n").arg(title);
    page += dateLines(heading);
    page += QStringLiteral("<table>\n");
    // The page adds a "#ID" column ahead of the captions, which must be in the report's column
    // order.
    QStringList head{QStringLiteral("#ID")};
    head += QList<QString>(heading.captions.begin(), heading.captions.end());
    page += row(head, "th");
    int number = 0;
    for (const QVector<QVariant>& values : report.rows) {
        // The number counts rows from 1; it is not a stored ID.
        QStringList cells{QString::number(++number)};
        for (int i = 0; i < report.columns.size(); ++i)
            cells << cellText(values.value(i), report.columns.at(i).format, heading.currency);
        page += row(cells);
    }
    page += QStringLiteral("</table>\n");
    page += paragraph(labelled("Total Records", QString::number(report.rows.size())));
    // The total comes from report.totals, not from summing the shown rows.
    page += paragraph(labelled("Total", moneyText(report.totals.total, heading.currency)));
    page += QStringLiteral("</body>\n</html>\n");
    return page.toUtf8();
}

QByteArray reportCsv(const Report& report, const ExportHeading& heading) {
    QStringList captions;
    for (const QString& c : heading.captions)
        captions << captionCell(c);
    // Unlike the page, the CSV has no "#ID" column.
    QString text = captions.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const QVector<QVariant>& values : report.rows) {
        QStringList cells;
        for (int i = 0; i < report.columns.size(); ++i)
            cells << csvCell(values.value(i), report.columns.at(i).format);
        text += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    // The UTF-8 byte order mark goes before the text.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QVector<QPair<QString, double>> revenueHourBars(const DaySummary& summary) {
    // dayStart is a fraction of a day; 0.25 gives 21600 seconds, hour 6, so bar i is labelled (6 +
    // i) % 24 and bar 18 reads "00".
    const int firstHour = int(std::llround(summary.dayStart * platform::SecsPerDay) / 3600) % 24;
    QVector<QPair<QString, double>> bars;
    for (int i = 0; i < summary.revenueByHour.size(); ++i)
        bars.append({QStringLiteral("%1").arg((firstHour + i) % 24, 2, 10, QLatin1Char('0')),
                     platform::fromCurrency(summary.revenueByHour.at(i))});
    return bars;
}

QVector<QPair<QString, double>> revenueDayBars(const DaySummary& summary) {
    QVector<QPair<QString, double>> bars;
    // One bar per day entry, labelled month and day.
    for (const auto& [day, money] : summary.revenueByDay)
        bars.append({day.toString(QStringLiteral("MM-dd")), platform::fromCurrency(money)});
    return bars;
}

QVector<QPair<QString, QString>> summaryFigures(const DaySummary& summary,
                                                const net::TCurrencyInfo& currency) {
    return {
        {tx("Sessions"), QString::number(summary.sessions)},
        {tx("Hours Sold"), QStringLiteral("%1 (%2 %3)")
                               .arg(durationText(summary.minutesSold))
                               .arg(summary.minutesSold)
                               .arg(tx("min"))},
        {tx("Cafeteria Items"), QString::number(summary.cafeteriaItems)},
        {tx("Cafeteria Sales"), moneyText(summary.cafeteriaSales, currency)},
        {tx("Cash Income"), moneyText(summary.cashIncome, currency)},
        {tx("Cash Expense"), moneyText(summary.cashExpense, currency)},
        {tx("Total"), moneyText(summary.total, currency)},
    };
}

QByteArray summaryHtml(const DaySummary& summary, const ExportHeading& heading,
                       const QByteArray& hourChartPng, const QByteArray& dayChartPng) {
    const net::TCurrencyInfo& currency = heading.currency;
    const QString title = escaped(heading.caption);
    // A plain HTML page, not XHTML; %1 fills both the title and the heading.
    QString page = QStringLiteral("<html>\n<head>\n<meta http-equiv=\"Content-Type\" "
                                  "content=\"text/html; charset=utf-8\" />\n"
                                  "<title>%1</title>\n</head>\n<body>\n<h1>%1</h1>\n")
                       .arg(title);
    page += dateLines(heading);

    page += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n");
    for (const auto& [label, value] : summaryFigures(summary, currency))
        page += row({label, value});
    page += QStringLiteral("</table>\n");

    page += QStringLiteral("<h2>%1</h2>\n").arg(escaped(tx("Operations")));
    page += moneyTable(
        "Operation", summary.byOperation,
        [](const QString& code) { return lang::Translate(operationCaption(code.toInt())); },
        currency);
    page += QStringLiteral("<h2>%1</h2>\n").arg(escaped(tx("Cashiers")));
    page += moneyTable(
        "Cashier", summary.byOperator, [](const QString& name) { return name; }, currency);

    page += chart("Revenue per Hour", hourChartPng);
    page += chart("Revenue per Day", dayChartPng);
    page += QStringLiteral("</body>\n</html>\n");
    return page.toUtf8();
}

QByteArray summaryPage(const DaySummary& summary, const ExportHeading& heading,
                       ChartRenderer* charts) {
    QByteArray hours, days;
    // Without a renderer both byte arrays stay empty, so chart() leaves the pictures out.
    if (charts) {
        hours = charts->barChartPng(tx("Revenue per Hour"), revenueHourBars(summary));
        days = charts->barChartPng(tx("Revenue per Day"), revenueDayBars(summary));
    }
    return summaryHtml(summary, heading, hours, days);
}

} // namespace lanora::desk
