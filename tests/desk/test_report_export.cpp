/*
 * Checks the three export forms of the desk reports: the XHTML page of each report kind, the
 * semicolon CSV, and the day-close summary page with its chart images. A parameterised fixture
 * opens a fresh database on each test engine. It books one timer session and one cash expense
 * through the journal and inserts one paid order line, using names that carry markup, quotes and a
 * leading "=". Each test runs a report over the fixture's business window and builds a heading
 * from that report's column captions. It then lints or parses what the export functions return.
 */
#include "db/database.h"
#include "desk/journal.h"
#include "desk/report_export.h"
#include "platform/datetime.h"
#include "platform/money.h"

#include "support/files.h"
#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace lanora::desk;
using lanora::db::Database;
using lanora::platform::encodeDate;
using lanora::platform::encodeTime;
using lanora::platform::toCurrency;
using lanora::test::s;

namespace {

// Holds an apostrophe, angle brackets, double quotes and a semicolon, so it must appear as plain
// text in a page and as one quoted cell in the CSV.
const char* const Hostile = "O'Brien <b>\"x\";y";
// Begins with "=", so a spreadsheet would read the cell as a formula; the CSV cases expect it back
// with a leading apostrophe.
const char* const Formula = "=cmd|' /C calc'!A0";

// The cells of a CSV text as a spreadsheet reads them: ";" between cells, double quotes
// around a cell, a doubled quote inside one standing for a quote.
QVector<QStringList> parseCsv(const QString& text) {
    QVector<QStringList> lines;
    QStringList cells;
    QString cell;
    bool inQuotes = false;
    // A line is stored only when a newline is reached, so a last line without one is not returned;
    // the row count check in the CSV test needs every exported line, header included, to end in a
    // newline.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // Inside quotes, a doubled quote adds one quote and skips the second; a lone quote
            // ends the quoted part, and any plain characters after it still join the same cell.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                cell += text.at(++i);
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char(';')) {
            cells << cell;
            cell.clear();
        } else if (c == QLatin1Char('\r')) {
            // Carriage returns outside quotes are dropped, so CRLF and LF line ends parse alike.
            continue;
        } else if (c == QLatin1Char('\n')) {
            // The pending cell is appended before the line is stored, so "a;b\n" yields two cells.
            lines << (cells << cell);
            cells.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    return lines;
}

class ReportExportTest : public ::testing::TestWithParam<lanora::test::TestEngine> {
protected:
    lanora::test::TempHome home;
    Database db{lanora::test::testDatabase(GetParam(), home)};
    // The session runs from 08:00 to 09:00 on this clock; the expense and the order line are
    // stamped one minute later, at 09:01.
    lanora::test::ManualClock clock{encodeDate(2026, 3, 10) + encodeTime(9, 0, 0)};
    // Every journal row gets the hostile name as its cashier.
    TransactionJournal journal{db, clock, [] { return s(Hostile); }};
    // With a 06:00 day start this spans 06:00 on the 10th to 05:59:59 on the 11th, so all three
    // bookings fall inside.
    BusinessWindow window = GetEndDate(QDate(2026, 3, 10), QDate(2026, 3, 10), encodeTime(6, 0, 0));

    void SetUp() override {
        db.open();
        TClientRecord usage;
        usage.Username = s(Hostile);
        usage.Hostname = s(Hostile);
        usage.IP = s("-1+2");
        usage.Desc = s(Formula);
        usage.StartAt = clock.now() - encodeTime(1, 0, 0);
        usage.EndAt = clock.now();
        usage.Cost = 12.5;
        usage.Collected = 12.5;
        usage.Used = 60;
        journal.SetTransaction(usage, op::Timer);
        TClientRecord expense;
        expense.Desc = s(Formula);
        expense.Cost = expense.Collected = -30;
        clock.advanceSeconds(60);
        journal.SetTransaction(expense, op::CashExpense);
        // The order line bypasses the journal and goes straight into Orders, stamped 09:01 with
        // the hostile cashier.
        db.exec(s("insert into Orders (DUser, DItem, DQty, DCost, DPayed, DDate, DTime, DType, "
                  "DCashier, DBranch) values ('PC01', :I, 2, :C, :P, :D, :T, 0, :S, '')"),
                {{s("I"), s(Formula)},
                 {s("C"), toCurrency(3)},
                 {s("P"), true},
                 {s("D"), encodeDate(2026, 3, 10)},
                 {s("T"), clock.now()},
                 {s("S"), s(Hostile)}});
    }

    Report report(ReportKind kind) {
        ReportFilter f;
        f.kind = kind;
        f.window = window;
        return runReport(db, f);
    }
    // Captions are copied in column order; the CSV test compares them against the parsed header
    // line.
    static ExportHeading heading(const Report& r) {
        ExportHeading h;
        h.caption = s("Transactions: <General...> & \"all\"");
        h.startDate = h.endDate = QDate(2026, 3, 10);
        for (const ReportColumn& c : r.columns)
            h.captions << c.caption;
        return h;
    }
};

LANORA_ON_BOTH_ENGINES(ReportExportTest);

} // namespace

TEST_P(ReportExportTest, XhtmlOfEveryReportIsWellFormed) {
    for (ReportKind kind :
         {ReportKind::Transactions, ReportKind::Cash, ReportKind::Cafeteria, ReportKind::Timers}) {
        SCOPED_TRACE(int(kind));
        const Report r = report(kind);
        ASSERT_FALSE(r.rows.isEmpty());
        const QByteArray page = reportXhtml(r, heading(r));
        const QString file = home.file(s(ReportHtmlFile));
        lanora::test::writeAll(file, page);
        QProcess lint;
        // xmllint with --noout prints nothing for a well-formed file and exits non-zero otherwise;
        // if it cannot run, waitForFinished fails and the assertion stops the case.
        lint.start(s("xmllint"), {s("--noout"), file});
        ASSERT_TRUE(lint.waitForFinished(30000)) << "xmllint did not run";
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
        // The names stay text and the structure is the report's.
        const QString text = QString::fromUtf8(page);
        // A raw "<b>" would mean the hostile name was written as markup instead of being escaped.
        EXPECT_FALSE(text.contains(s("<b>")));
        EXPECT_TRUE(text.contains(s("<th>#ID</th>")));
        EXPECT_TRUE(text.contains(s("<p>Start Date: 2026-03-10</p>")));
        EXPECT_TRUE(text.contains(s("<p>Total Records: %1</p>").arg(r.rows.size())));
        EXPECT_TRUE(text.contains(s("<td>1</td>")));
    }
}

TEST_P(ReportExportTest, CsvParsesBackToTheCellsWithFormulasNeutralised) {
    // These are the expected first data rows per kind. Money prints with six decimals. The IP
    // "-1+2" gains an apostrophe like the formula, because both begin with a character a
    // spreadsheet treats as a formula start.
    const struct {
        ReportKind kind;
        QStringList firstRow;
    } cases[] = {
        {ReportKind::Transactions,
         {s("2026-03-10 09:00:00"), s(Hostile), s(Hostile), s("'-1+2"), s("'") + s(Formula),
          s("08:00:00"), s("09:00:00"), s("60"), s("12.500000"), s("12.500000"), s(Hostile)}},
        {ReportKind::Cash,
         {s("2026-03-10"), s("09:01:00"), s("'") + s(Formula), s("-30.000000"), s(Hostile)}},
        {ReportKind::Cafeteria,
         {s("2026-03-10 09:01:00"), s("'") + s(Formula), s("2"), s("3.000000"), s(Hostile)}},
        {ReportKind::Timers,
         {s("2026-03-10"), s("09:00:00"), s(Hostile), s("08:00:00"), s("09:00:00"), s("60"),
          s("12.500000"), s("12.500000"), s(Hostile)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const Report r = report(c.kind);
        const QByteArray csv = reportCsv(r, heading(r));
        // The CSV opens with the UTF-8 byte order mark, which is cut off before parsing.
        ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
        const QVector<QStringList> lines = parseCsv(QString::fromUtf8(csv.mid(3)));
        // One header line plus one line per report row.
        ASSERT_EQ(lines.size(), r.rows.size() + 1);
        EXPECT_EQ(lines.at(0).join(s("|")), QStringList(heading(r).captions).join(s("|")));
        EXPECT_EQ(lines.at(1).join(s("|")).toStdString(), c.firstRow.join(s("|")).toStdString());
    }
}

TEST_P(ReportExportTest, SummaryPageCarriesFiguresAndCharts) {
    const DaySummary d = daySummary(db, window, QString(), encodeTime(6, 0, 0));
    ExportHeading h;
    h.caption = s("Day <close>");
    h.startDate = h.endDate = QDate(2026, 3, 10);
    const QString page =
        QString::fromUtf8(summaryHtml(d, h, QByteArray("HOURS"), QByteArray("DAYS")));
    EXPECT_TRUE(page.contains(s("<h1>Day &lt;close&gt;</h1>")));
    EXPECT_TRUE(page.contains(s("data:image/png;base64,") + s(QByteArray("HOURS").toBase64())));
    EXPECT_TRUE(page.contains(s("data:image/png;base64,") + s(QByteArray("DAYS").toBase64())));
    EXPECT_TRUE(page.contains(s("<td>") + s(Hostile).toHtmlEscaped() + s("</td>")));
    EXPECT_FALSE(summaryHtml(d, h, {}, {}).contains("<img"));

    // A day's used time beyond 24 hours keeps counting its hours.
    DaySummary busy = d;
    // 2030 minutes is 33 hours 50 minutes, printed as 33:50:00 rather than wrapping at 24 hours.
    busy.minutesSold = 2030;
    EXPECT_TRUE(QString::fromUtf8(summaryHtml(busy, h, {}, {})).contains(s("33:50:00 (2030")));

    // The hour bars begin at the day's start.
    const auto hours = revenueHourBars(d);
    ASSERT_EQ(hours.size(), 24);
    EXPECT_EQ(hours.first().first, s("06"));
    EXPECT_EQ(hours.at(3).first, s("09"));
    EXPECT_DOUBLE_EQ(hours.at(3).second, 12.5 - 30);
    // One bar per business day of the window, labelled month-day.
    const auto days = revenueDayBars(d);
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days.first().first, s("03-10"));
}
