#pragma once

#include "desk/reports.h"
#include "net/payloads.h"

#include <QByteArray>
#include <QString>

namespace lanora::desk {

// What an exported page says above its table; texts already translated.
struct ExportHeading {
    QString caption;          // the window's caption: title and heading of the page
    QDate startDate, endDate; // the pickers' days, shown unless showAll
    bool showAll = false;
    QVector<QString> captions;   // translated column captions, in the report's column order
    net::TCurrencyInfo currency; // how money is shown on the page (the CSV writes numbers)
};

// A cell of a report as the page shows it: date-times, dates and times as the program's text
// (empty when unset), money by the currency, minutes and counts as numbers.
QString cellText(const QVariant& value, ColumnFormat format, const net::TCurrencyInfo& currency);

// Minutes as "hh:nn:ss" with the hours counted on past a day ("33:50:00"): used time summed.
QString durationText(qint64 minutes);

// The report as an XHTML 1.0 Transitional page in UTF-8. Every text is escaped, so a name such
// as `O'Brien <b>` stays text and the page stays well formed.
QByteArray reportXhtml(const Report& report, const ExportHeading& heading);

// The report as CSV in UTF-8 (with its byte order mark, so spreadsheets read names right): the
// captions, then one line per row, ";" between values, lines ended by CR LF. Texts are quoted
// with their quotes doubled, and a text that a spreadsheet would run as a formula (it begins
// with "=", "+", "-" or "@") is neutralised by an apostrophe inside its quotes. Numbers are
// written "%d" and "%f" and stay numbers, negative ones too.
QByteArray reportCsv(const Report& report, const ExportHeading& heading);

// The day close as a printable HTML page (for the printer and the PDF), the charts embedded as
// pictures the caller has drawn (PNG bytes; empty: no chart).
// The charts are <img> elements with data: URIs, which QTextDocument (the printer and the PDF)
// and browsers show alike.
QByteArray summaryHtml(const DaySummary& summary, const ExportHeading& heading,
                       const QByteArray& hourChartPng, const QByteArray& dayChartPng);

// The day close's figures as the window and the printed page show them, translated, the total
// last.
QVector<QPair<QString, QString>> summaryFigures(const DaySummary& summary,
                                                const net::TCurrencyInfo& currency);

// The bars of the two revenue charts, in money units: the hours of the business day labelled by
// their clock hour ("06" ...), and the days of the range labelled "MM-dd".
QVector<QPair<QString, double>> revenueHourBars(const DaySummary& summary);
QVector<QPair<QString, double>> revenueDayBars(const DaySummary& summary);

// Draws the revenue charts of the day close as pictures for printed pages. The window's libraries
// implement it, so that the headless server prints the same charts as the window.
class ChartRenderer {
public:
    virtual ~ChartRenderer() = default;
    // A bar chart as PNG bytes: one bar per label, values in money units.
    virtual QByteArray barChartPng(const QString& title,
                                   const QVector<QPair<QString, double>>& bars) = 0;
};

// The day close as a page with the charts drawn by the renderer (none: without charts).
QByteArray summaryPage(const DaySummary& summary, const ExportHeading& heading,
                       ChartRenderer* charts);

// The export files of the program folder, overwritten by every export.
inline constexpr const char* ReportHtmlFile = "tmpReport.htm";
inline constexpr const char* ReportCsvFile = "tmpReport.csv";

} // namespace lanora::desk
