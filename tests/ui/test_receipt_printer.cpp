// Printing a payment's receipt: into a PDF file (the test's printer), the cases that print
// nothing, and the running server's printer, operator and clock.
// The last test starts a server: run this executable only under scripts/netns-run.

#include "desk/orders.h"
#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "platform/ansi.h"
#include "platform/datetime.h"
#include "qt_app.h"
#include "ui/receipt_printer.h"

#include "support/manual_clock.h"
#include "support/shipped_file.h"
#include "support/started_runtime.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::ui;

namespace {

using lanora::test::s;

// An unreadable file gives an empty array, so checks such as startsWith("%PDF-") fail instead of
// throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of a PDF as a reader sees it (pdftotext, installed by scripts/setup).
QString pdfText(const QString& path) {
    // pdftotext writes the page text to stdout ("-"). A timeout, crash or non-zero exit returns a
    // marker string, so the contains() checks fail with a readable message.
    QProcess p;
    p.start(s("pdftotext"), {s("-layout"), path, s("-")});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return s("<pdftotext failed: %1>").arg(p.errorString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The session runs from 10:15:00 to 11:45:30. With 18 % VAT on 15.00 = 2.70, the values on the
// receipt are 15.00, 2.70 and 17.70, and only the usage record is kept.
desk::TClientRecord settledRecord() {
    desk::TClientRecord session;
    session.StartAt = platform::encodeDate(2026, 5, 9) + platform::encodeTime(10, 15, 0);
    session.EndAt = platform::encodeDate(2026, 5, 9) + platform::encodeTime(11, 45, 30);
    // 10.00 usage, 5.00 at the cafeteria, 18 % VAT: 17.70 due, all of it taken.
    return desk::paymentRecords(session, desk::paymentDue(10, 5, 18), 17.70, false).usage;
}

class ReceiptPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        // With code page 1252, ë, ê and É go into the RTF as \'eb, \'ea and \'c9, the escapes the
        // later tests look for.
        ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252")));
        data.record = settledRecord();
        data.cashier = s("Zoë {admin}");
        data.today = platform::encodeDate(2026, 5, 9) + platform::encodeTime(11, 46, 0);
        // Each entry is a name, a quantity and a line total. A quantity of 1 prints as "Tea:
        // 2.00", while 2 prints as "2 x Crêpe: 3.00".
        data.orders = {{s("Tea"), 1, 2}, {s("Crêpe"), 2, 3}};
        pdf = home.file(s("out/receipt.pdf"));
        QDir().mkpath(QFileInfo(pdf).path());
    }

    // Copies the shipped receipt.rtf to the template path under home. Tests that skip this get
    // NoTemplate.
    void installTemplate() {
        ASSERT_TRUE(QDir().mkpath(home.file(s("Data"))));
        ASSERT_TRUE(QFile::copy(test::shippedFile("share/Data/receipt.rtf"),
                                home.file(platform::files::ReceiptRtf)));
    }

    test::TempHome home;
    desk::ReceiptData data;
    QString pdf;
};

// Fills the template and renders it as the printer would, then checks each line's text, the
// centred bold title and the left-aligned amounts.
TEST_F(ReceiptPrinterTest, FilledSampleReadsAsTheReceipt) {
    installTemplate();
    const QByteArray filled =
        desk::fillReceipt(readAll(home.file(platform::files::ReceiptRtf)), data);
    const std::unique_ptr<QTextDocument> doc = receiptDocument(filled);
    const QStringList lines = doc->toPlainText().split(QLatin1Char('\n'));
    for (const char* line :
         {"Internet Café", "2026-05-09", "Start:\t10:15:00", "End:\t11:45:30", "Usage:\t10.00",
          "Cafeteria:\t5.00", "Tea:    2.00", "2 x Crêpe:    3.00", "Sub total:\t15.00",
          "VAT:\t2.70", "Total:\t17.70", "Collected:\t17.70", "Remaining:\t0.00",
          "Cashier: Zoë {admin}"})
        EXPECT_TRUE(lines.contains(s(line))) << line << "\n" << doc->toPlainText().toStdString();
    // The title is centred and bold; the amounts are left-aligned.
    const QTextBlock title = doc->begin();
    EXPECT_EQ(title.text(), s("Internet Café"));
    EXPECT_EQ(title.blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(doc->find(s("Café")).charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(doc->find(s("Usage:")).blockFormat().alignment(), Qt::AlignLeft);
}

// A printer name that is a .pdf path makes printReceipt write a PDF. The filled copy is left at
// TmpReceiptRtf with the RTF escapes for ë, { and }. Over 1000 bytes means there is real content,
// not just a header.
TEST_F(ReceiptPrinterTest, PrintsTheFilledCopyIntoAPdf) {
    installTemplate();
    QString error;
    ASSERT_EQ(printReceipt(home.home(), pdf, data, &error), ReceiptPrint::Printed)
        << error.toStdString();
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF-"));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_TRUE(readAll(home.file(platform::files::TmpReceiptRtf)).contains("Zo\\'eb \\{admin\\}"));

    // What the customer reads on the printed page: every value in its place, no placeholder.
    const QString printed = pdfText(pdf);
    for (const char* value :
         {"Zoë {admin}", "2026-05-09", "10:15", "11:45", "17.70", "Tea", "2 x Crêpe"})
        EXPECT_TRUE(printed.contains(s(value))) << value << " in:\n" << printed.toStdString();
    // No %NAME% placeholder is left unfilled on the page.
    EXPECT_FALSE(printed.contains(QRegularExpression(s("%[A-Z_]+%")))) << printed.toStdString();
}

// Without a template the result is NoTemplate with no error, even when a printer is named. With a
// template, a blank name fails with NoPrinterText and an unknown name fails naming it. No case
// writes the PDF.
TEST_F(ReceiptPrinterTest, CasesThatPrintNothing) {
    struct Case {
        const char* name;
        bool withTemplate;
        QString printer;
        ReceiptPrint result;
        QString error;
    };
    const Case cases[] = {
        {"no template, no printer: nothing, no error", false, QString(), ReceiptPrint::NoTemplate,
         QString()},
        {"no template with a printer", false, pdf, ReceiptPrint::NoTemplate, QString()},
        {"no printer named", true, QString(), ReceiptPrint::Failed, NoPrinterText},
        {"blank printer name", true, s("   "), ReceiptPrint::Failed, NoPrinterText},
        {"unknown printer", true, s("No Such Printer 42"), ReceiptPrint::Failed,
         s("Printer not found: No Such Printer 42")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first, so one case's template or filled copy cannot leak into the
        // next.
        QFile::remove(home.file(platform::files::ReceiptRtf));
        QFile::remove(home.file(platform::files::TmpReceiptRtf));
        if (c.withTemplate)
            installTemplate();
        QString error;
        EXPECT_EQ(printReceipt(home.home(), c.printer, data, &error), c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(QFile::exists(pdf));
        // The filled copy exists only for a failure with a non-blank printer name, so it is
        // written after the blank-name check and before the printer is looked up.
        EXPECT_EQ(QFile::exists(home.file(platform::files::TmpReceiptRtf)),
                  c.result == ReceiptPrint::Failed && !c.printer.trimmed().isEmpty());
    }
}

// A PDF in a folder that does not exist is a failure whose error names the path.
TEST_F(ReceiptPrinterTest, PdfThatCannotBeWrittenIsAFailure) {
    installTemplate();
    const QString unwritable = home.file(s("missing/folder/receipt.pdf"));
    QString error;
    EXPECT_EQ(printReceipt(home.home(), unwritable, data, &error), ReceiptPrint::Failed);
    EXPECT_TRUE(error.contains(unwritable)) << error.toStdString();
}

// The running server supplies the printer, the operator and the date. It has no printer at first,
// so printing fails with NoPrinterText. With a PDF path set, the copy shows Émile as \'c9mile and
// the manual clock's date, not data.today.
TEST_F(ReceiptPrinterTest, RunningServerPrintsWithItsPrinterOperatorAndClock) {
    LANORA_REQUIRE_PRIVATE_NETWORK();
    installTemplate();
    const test::ManualClock clock(platform::encodeDate(2026, 7, 1) + platform::encodeTime(9, 0, 0));
    desk::ServerRuntime runtime(test::runtimeOptions(home), clock);
    ASSERT_TRUE(runtime.start()) << runtime.error().toStdString();
    runtime.setOperatorName(s("Émile"));

    QString error;
    EXPECT_EQ(printReceipt(runtime, data.record, data.orders, &error), ReceiptPrint::Failed);
    EXPECT_EQ(error, NoPrinterText);

    runtime.settingsStore().server().PrinterInfo.Name = pdf;
    ASSERT_EQ(printReceipt(runtime, data.record, data.orders, &error), ReceiptPrint::Printed)
        << error.toStdString();
    const QByteArray copy = readAll(home.file(platform::files::TmpReceiptRtf));
    EXPECT_TRUE(copy.contains("Cashier: \\'c9mile")) << copy.constData();
    EXPECT_TRUE(copy.contains("2026-07-01"));
    EXPECT_TRUE(copy.contains("2 x Cr\\'eape:    3.00\\par"));
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF-"));

    // Read from the order book: the lines of the record's PC, and only its unpaid ones.
    const desk::OrderBook book = desk::orderBook(runtime);
    book.AddOrder(s("PC07"), s("Water"), desk::ordertype::DeskOrder, 1.5, 1);
    book.AddOrder(s("PC07"), s("Toast"), desk::ordertype::DeskOrder, 3.5, 1);
    book.AddOrder(s("PC08"), s("Soup"), desk::ordertype::DeskOrder, 4, 1);
    book.MarkPaid(s("PC07"));
    book.AddOrder(s("PC07"), s("Cake"), desk::ordertype::ClientOrder, 5, 2);
    desk::TClientRecord record = data.record;
    record.Hostname = s("PC07");
    ASSERT_EQ(printReceipt(runtime, record, &error), ReceiptPrint::Printed) << error.toStdString();
    const QByteArray fromBook = readAll(home.file(platform::files::TmpReceiptRtf));
    EXPECT_TRUE(fromBook.contains("2 x Cake:    5.00\\par")) << fromBook.constData();
    for (const char* other : {"Water", "Toast", "Soup"})
        EXPECT_FALSE(fromBook.contains(other)) << other;

    // With no cafeteria cost, printReceipt prints the receipt but reads no lines from the book.
    record.CafeCost = 0; // nothing was settled at the cafeteria: no lines
    ASSERT_EQ(printReceipt(runtime, record, &error), ReceiptPrint::Printed) << error.toStdString();
    EXPECT_FALSE(readAll(home.file(platform::files::TmpReceiptRtf)).contains("Cake"));
    runtime.shutdown();
}

} // namespace
