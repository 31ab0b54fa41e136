// The day close and a report as the printer lays them out: the charts embedded in the summary
// page and the report's XHTML reach the printed page through Qt's text document.

#include "desk/report_export.h"
#include "platform/datetime.h"
#include "qt_app.h"
#include "ui/qt_document_printer.h"

#include "support/text.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace lanora;
using lanora::test::s;

namespace {

QByteArray solidPng(QColor colour) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The pixels of that colour on the laid-out page.
int pixelsOf(QTextDocument& text, QColor colour) {
    text.setTextWidth(600);
    QImage page(text.size().toSize(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    text.drawContents(&painter);
    painter.end();
    int count = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            count += page.pixel(x, y) == colour.rgb();
    return count;
}

} // namespace

TEST(SummaryPrint, ChartsAndTextReachThePrintedPage) {
    test::qtApp();
    desk::DaySummary summary;
    summary.total = 1234500;
    desk::ExportHeading heading;
    heading.caption = s("Day Close");
    heading.startDate = heading.endDate = QDate(2026, 3, 10);
    const QByteArray html =
        desk::summaryHtml(summary, heading, solidPng(Qt::red), solidPng(Qt::blue));
    const auto text = ui::printableText({desk::PrintDocument::Format::Html, html});
    EXPECT_TRUE(text->toPlainText().startsWith(s("Day Close")));
    EXPECT_TRUE(text->toPlainText().contains(s("123.45")));
    EXPECT_EQ(pixelsOf(*text, Qt::red), 40 * 20);
    EXPECT_EQ(pixelsOf(*text, Qt::blue), 40 * 20);
}

TEST(SummaryPrint, ReportXhtmlPrintsAsItsText) {
    test::qtApp();
    desk::Report report;
    report.columns = desk::reportColumns(desk::ReportKind::Cafeteria);
    report.rows = {{platform::encodeDate(2026, 3, 10), s("Cola <b>"), 2, qint64(30000), s("ann")}};
    desk::ExportHeading heading;
    heading.caption = s("Order Report");
    heading.startDate = heading.endDate = QDate(2026, 3, 10);
    for (const desk::ReportColumn& c : report.columns)
        heading.captions << c.caption;
    const auto text =
        ui::printableText({desk::PrintDocument::Format::Html, desk::reportXhtml(report, heading)});
    // The XML declaration and the document type stay out of the printed text.
    EXPECT_TRUE(text->toPlainText().startsWith(s("Order Report")))
        << text->toPlainText().toStdString();
    EXPECT_TRUE(text->toPlainText().contains(s("Cola <b>")));
}
