#pragma once

#include "desk/reports.h"

#include <QByteArray>
#include <QString>

namespace lanora::desk {

// What an exported page says above its table; texts already translated.
struct ExportHeading {
    QString caption;          // the window's caption: title and heading of the page
    QDate startDate, endDate; // the pickers' days, shown unless showAll
    bool showAll = false;
    QVector<QString> captions; // translated column captions, in the report's column order
};

// The report as an XHTML 1.0 Transitional page in UTF-8. Every text is escaped, so a name such
// as `O'Brien <b>` stays text and the page stays well formed.
QByteArray reportXhtml(const Report& report, const ExportHeading& heading);

// The report as CSV in UTF-8: the captions, then one line per row, ";" between values. Texts are
// quoted with their quotes doubled, and a cell that a spreadsheet would run as a formula (it
// begins with "=", "+", "-" or "@") is neutralised.
QByteArray reportCsv(const Report& report, const ExportHeading& heading);

// The day close as a printable HTML page (for the printer and the PDF), the charts embedded as
// pictures the caller has drawn (PNG bytes; empty: no chart).
QByteArray summaryHtml(const DaySummary& summary, const ExportHeading& heading,
                       const QByteArray& hourChartPng, const QByteArray& dayChartPng);

// Draws the revenue charts of the day close as pictures for printed pages. The window's libraries
// implement it, so that the headless server prints the same charts as the window.
class ChartRenderer {
public:
    virtual ~ChartRenderer() = default;
    // A bar chart as PNG bytes: one bar per label, values in money units.
    virtual QByteArray barChartPng(const QString& title,
                                   const QVector<QPair<QString, double>>& bars) = 0;
};

// The export files of the program folder, overwritten by every export.
inline constexpr const char* ReportHtmlFile = "tmpReport.htm";
inline constexpr const char* ReportCsvFile = "tmpReport.csv";

} // namespace lanora::desk
