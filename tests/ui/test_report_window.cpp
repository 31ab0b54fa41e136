/*
 * Tests the report windows: captions built from menu items, the grid's cell formatting, and the
 * transaction report's footer under date, operator, branch and show-all choices. Also covered are
 * the operator's own-rows mode, HTML and CSV export, printing and PDF saving, and the main
 * window's reporting menus under a restricted level. The fixture books five rows around the 9 May
 * business day with the clock moving to each row's time. It then returns the clock to 03:00 on the
 * 10th and makes anna the operator. open() routes every ReportPrompt callback into recorded lists
 * and preset answers, so questions, messages, opened files and save choices are checked without
 * any dialog appearing.
 */
#include "desk/journal.h"
#include "desk/report_export.h"
#include "operators/cashier.h"
#include "platform/money.h"
#include "qt_app.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "support/files.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/main_window.h"
#include "ui/reports/report_window.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace lanora;
using platform::encodeDate;
using platform::encodeTime;
using test::s;

namespace {

// Cases cover items from each group, two single items and a literal pair whose '&' accelerator
// marks must vanish from the caption.
TEST(ReportCaptionTest, GroupAndItemWithoutAccelerators) {
    const struct {
        ui::ReportMenuItem item;
        const char* caption;
    } cases[] = {
        {ui::transactionReports()[0], "Transactions: General..."},
        {ui::transactionReports()[2], "Transactions: Timers..."},
        {ui::cashReports()[2], "Cash: Expense..."},
        {ui::cafeteriaReport(), "Order Report"},
        {ui::ownTransactionsReport(), "Reporting: Transactions..."},
        {{"&Transactions", "Gene&ral..."}, "Transactions: General..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::reportCaption(c.item), s(c.caption));
}

// Money values arrive as integers in ten-thousandths: 25'000 shows as 2.5 and -300'000 as -30.
// Minutes show as hours:minutes:seconds, and a zero date, a zero time or an empty value shows as
// empty text.
TEST(ReportCellTest, ValuesAsTheGridShowsThem) {
    const net::TCurrencyInfo currency;
    using F = desk::ColumnFormat;
    const platform::TDateTime at = encodeDate(2026, 5, 9) + encodeTime(14, 20, 5);
    const struct {
        QVariant value;
        F format;
        QString text;
    } cases[] = {
        {qint64(25'000), F::Money, sessions::FormatMoney(2.5, currency)},
        {qint64(-300'000), F::Money, sessions::FormatMoney(-30, currency)},
        {95, F::Minutes, s("01:35:00")},
        {1500, F::Minutes, s("25:00:00")}, // a month's sum keeps its hours
        {0, F::Minutes, s("00:00:00")},
        {at, F::Time, s("14:20:05")},
        {at, F::DateTime, s("2026-05-09 14:20:05")},
        {0.0, F::DateTime, QString()}, // a row that times nothing
        {0.0, F::Time, QString()},
        {QVariant(), F::Money, QString()},
        {7, F::Integer, s("7")},
        {s("O'Brien"), F::Text, s("O'Brien")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::reportCellText(c.value, c.format, currency), c.text)
            << qPrintable(c.value.toString());
}

// A café's business day of 9 May (06:00 to 05:59:59 on the 10th) and rows around it, seen at
// 03:00 on the 10th: still the 9th's business day.
class ReportWindowTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        // The clock is set before the runtime starts so that it already reads Now during start-up.
        clock.set(Now);
        StartedRuntime::SetUp();
        if (!started())
            return;
        // The operator box lists the accounts.
        runtime->cashiers().AddLevel(s("Desk"), 0, 0);
        for (const char* name : {"anna", "bob"}) {
            auto cashier = runtime->cashiers().AddCashier();
            cashier->setUsername(s(name));
            cashier->setPassword(s("pw"));
            cashier->setLevel(s("Desk"));
            cashier->Save();
        }
        // The 05:00 row on the 9th lies before that business day and the 07:00 row on the 10th
        // after it. Only the other three fall inside it by default.
        book("anna", encodeDate(2026, 5, 9) + encodeTime(5, 0, 0), desk::op::Usage, 9.00, 90);
        book("anna", encodeDate(2026, 5, 9) + encodeTime(8, 0, 0), desk::op::Usage, 2.50, 60);
        book("bob", encodeDate(2026, 5, 9) + encodeTime(13, 30, 0), desk::op::Cafeteria, 1.75, 0);
        book("anna", encodeDate(2026, 5, 10) + encodeTime(2, 0, 0), desk::op::Usage, 1.00, 35);
        book("bob", encodeDate(2026, 5, 10) + encodeTime(7, 0, 0), desk::op::Ticket, 5.00, 0);
        // book() left the clock at the last row's time; it is put back to Now, and anna is left as
        // the operator for the own-rows test.
        clock.set(Now);
        runtime->setOperatorName(s("anna"));
    }
    void TearDown() override {
        // The window is released first, ahead of the runtime it was opened on.
        window.reset();
        runtime.reset();
    }

    void book(const char* cashier, platform::TDateTime at, int operation, double collected,
              int used) {
        clock.set(at);
        runtime->setOperatorName(s(cashier));
        desk::TClientRecord row;
        row.Username = s("guest");
        row.Hostname = s("PC01");
        row.Desc = s("Usage Cost");
        row.Cost = row.Collected = collected;
        row.Used = used;
        runtime->journal().SetTransaction(row, operation);
    }

    // Replacing the window destroys any earlier one. ask records the question and returns the
    // preset answer, and saveFile returns chosenFile, where an empty string stands for a cancelled
    // dialog.
    void open(const ui::ReportMenuItem& item) {
        ui::ReportPrompt prompt;
        prompt.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        prompt.error = [this](const QString& e) { said << s("error: ") + e; };
        prompt.warn = [this](const QString& e) { said << e; };
        prompt.open = [this](const QUrl& file) { opened << file; };
        prompt.saveFile = [this](const QString&, const QString&, const QString&) {
            return chosenFile;
        };
        window = std::make_unique<ui::ReportWindow>(*runtime, item, nullptr, prompt);
    }

    QString money(double amount) const {
        return sessions::FormatMoney(amount, runtime->hub().Currency());
    }
    // Reads display text from the window's model rather than from the grid widget.
    QStringList column(int c) const {
        QStringList values;
        const ui::ReportModel& rows = window->rows();
        for (int r = 0; r < rows.rowCount(); ++r)
            values << rows.data(rows.index(r, c), Qt::DisplayRole).toString();
        return values;
    }

    const platform::TDateTime Now = encodeDate(2026, 5, 10) + encodeTime(3, 0, 0);
    std::unique_ptr<ui::ReportWindow> window;
    QStringList asked, said;
    QList<QUrl> opened;
    bool answer = false;
    QString chosenFile;
};

// The steps run in order on one window, each starting from the state the previous one left.
TEST_F(ReportWindowTest, TheFooterFollowsTheDatesTheOperatorAndShowAll) {
    open(ui::transactionReports()[0]);
    EXPECT_EQ(window->windowTitle(), s("Transactions: General..."));
    EXPECT_EQ(window->startDate().date(), QDate(2026, 5, 9));
    EXPECT_EQ(window->endDate().date(), QDate(2026, 5, 9));
    const struct {
        const char* step;
        std::function<void(ui::ReportWindow&)> choose;
        int count;
        double total;
        const char* used;
    } steps[] = {
        {"opened", [](ui::ReportWindow&) {}, 3, 5.25, "Used Time: 01:35:00 (95 min)"},
        {"bob", [](ui::ReportWindow& w) { w.cashier().setCurrentText(s("bob")); }, 1, 1.75,
         "Used Time: 00:00:00 (0 min)"},
        {"all cashiers, show all",
         [](ui::ReportWindow& w) {
             w.cashier().setCurrentIndex(0);
             // Show all adds the 05:00 and 07:00 rows: 5.25 + 9.00 + 5.00 = 19.25, with 90 + 60 +
             // 35 = 185 minutes.
             w.showAll().setChecked(true);
         },
         5, 19.25, "Used Time: 03:05:00 (185 min)"},
        {"from the 8th: show all cleared",
         [](ui::ReportWindow& w) { w.startDate().setDate(QDate(2026, 5, 8)); }, 4, 14.25,
         "Used Time: 03:05:00 (185 min)"},
    };
    for (const auto& step : steps) {
        step.choose(*window);
        EXPECT_EQ(window->rows().rowCount(), step.count) << step.step;
        EXPECT_EQ(window->count().text(), s("   Count: %1").arg(step.count)) << step.step;
        EXPECT_EQ(window->total().text(), s("Total: ") + money(step.total) + s("   ")) << step.step;
        EXPECT_EQ(window->usedTime().text(), s(step.used)) << step.step;
    }
    EXPECT_FALSE(window->showAll().isChecked());
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(s("|")));
}

// The branch box offers this server's branch (chosen), the other branches of the journal and
// all of them; the grid and its footer follow it.
TEST_F(ReportWindowTest, TheBranchBoxReadsThisBranchAnotherOrAll) {
    // A second journal on the same database writes rows for branch South, stamped with operator
    // carl.
    desk::TransactionJournal south(
        runtime->database(), clock, [] { return s("carl"); }, {}, s("South"));
    clock.set(encodeDate(2026, 5, 9) + encodeTime(9, 0, 0));
    desk::TClientRecord row;
    row.Hostname = s("PC01"); // South has a PC01 too
    row.Cost = row.Collected = 4.00;
    south.SetTransaction(row, desk::op::Usage);
    clock.set(Now);

    open(ui::transactionReports()[0]);
    QComboBox& branch = window->branch();
    ASSERT_EQ(branch.count(), 3);
    EXPECT_EQ(branch.itemText(0), runtime->branch());
    EXPECT_EQ(branch.itemText(1), s("South"));
    EXPECT_EQ(branch.currentIndex(), 0);
    const struct {
        int index;
        int count;
        double total;
    } steps[] = {{0, 3, 5.25}, {1, 1, 4.00}, {2, 4, 9.25}};
    for (const auto& step : steps) {
        branch.setCurrentIndex(step.index);
        EXPECT_EQ(window->rows().rowCount(), step.count) << step.index;
        EXPECT_EQ(window->total().text(), s("Total: ") + money(step.total) + s("   "))
            << step.index;
    }
}

// Operator anna's rows in the business day are 2.50 at 08:00 and 1.00 at 02:00, totalling 3.50;
// bob's 13:30 row is left out.
TEST_F(ReportWindowTest, OwnRowsShowTheOperatorsBusinessDayWithoutTheToolBar) {
    open(ui::ownTransactionsReport());
    window->show();
    EXPECT_FALSE(window->toolBar().isVisible());
    EXPECT_EQ(window->windowTitle(), s("Reporting: Transactions..."));
    // The columns of the transaction report: "Cashier" is the last one.
    EXPECT_EQ(column(10), (QStringList{s("anna"), s("anna")}));
    EXPECT_EQ(window->total().text(), s("Total: ") + money(3.50) + s("   "));
    // The tool bar's boxes are out of reach; even changed, they change nothing.
    window->showAll().setChecked(true);
    window->cashier().setCurrentText(s("bob"));
    EXPECT_EQ(window->rows().rowCount(), 2);

    // Nobody edits the money journal in the grid, the administrator neither.
    const QModelIndex cell = window->rows().index(0, 9);
    EXPECT_FALSE(window->rows().flags(cell).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(window->grid().editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Each export runs twice, first declining and then accepting the offer to open the file. The
// question must be asked exactly once per run, and the file must exist either way.
TEST_F(ReportWindowTest, ExportsWriteTheFileAndOpenItOnlyWhenAsked) {
    const struct {
        void (ui::ReportWindow::*run)();
        const char* file;
        const char* question;
        const char* starts;
        bool keptAfterClose;
    } cases[] = {
        {&ui::ReportWindow::exportHtml, desk::ReportHtmlFile,
         "HTML file created. Would you like to open now?", "<?xml", false},
        {&ui::ReportWindow::exportCsv, desk::ReportCsvFile,
         "CSV file created. Would you like to open now?",
         "\xEF\xBB\xBF"
         "Date;Username;",
         true},
    };
    for (const auto& c : cases) {
        const QString path = home.file(s(c.file));
        for (const bool yes : {false, true}) {
            open(ui::transactionReports()[0]);
            asked.clear();
            opened.clear();
            answer = yes;
            (window.get()->*c.run)();
            EXPECT_EQ(asked, QStringList{s(c.question)});
            ASSERT_TRUE(QFile::exists(path)) << c.file;
            EXPECT_TRUE(test::readAll(path).startsWith(c.starts)) << c.file;
            EXPECT_EQ(opened, yes ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{})
                << c.file;
            // Closing the window removes the HTML file but leaves the CSV in place.
            window->reject();
            EXPECT_EQ(QFile::exists(path), c.keptAfterClose) << c.file;
        }
    }
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(s("|")));
}

TEST_F(ReportWindowTest, PrintsOnThePdfPrinterAndSavesAChosenPdf) {
    open(ui::transactionReports()[0]);
    // With no printer name set, printing only reports the error and produces no output.
    window->print();
    EXPECT_EQ(said, QStringList{s("error: Please select the default printer from Options")});

    said.clear();
    const QString printed = home.file(s("printer.pdf"));
    // A printer name holding a file path makes print() write a PDF to that path.
    runtime->settingsStore().server().PrinterInfo.Name = printed;
    window->print();
    EXPECT_TRUE(test::readAll(printed).startsWith("%PDF"));

    chosenFile.clear(); // the save dialog cancelled
    // With an empty chosen file, saving does nothing and reports nothing; the empty said list at
    // the end confirms it.
    window->savePdf();
    chosenFile = home.file(s("day.pdf"));
    window->savePdf();
    EXPECT_TRUE(test::readAll(chosenFile).startsWith("%PDF"));
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(s("|")));
}

class ReportMenuTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
    }
};

// Separators are skipped and submenu entries are indented by two spaces, going one level deep.
QStringList captions(const QMenu& menu) {
    QStringList out;
    for (QAction* item : menu.actions()) {
        if (item->isSeparator())
            continue;
        out << item->text();
        if (item->menu())
            for (QAction* sub : item->menu()->actions())
                out << s("  ") + sub->text();
    }
    return out;
}

TEST_F(ReportMenuTest, TheReportingMenusOpenEveryReport) {
    ui::MainWindow window(*runtime);
    EXPECT_EQ(captions(*window.fullReportingMenu()->menu()),
              (QStringList{s("Transactions"), s("  General..."), s("  Members..."),
                           s("  Timers..."), s("  Ticket..."), s("  Orders..."), s("Cash"),
                           s("  General..."), s("  Income..."), s("  Expense..."),
                           s("Cafeteria..."), s("Member Debts..."), s("Summary...")}));
    EXPECT_EQ(captions(*window.limitedReportingMenu()->menu()), QStringList{s("Transactions...")});
    // Only the top-level actions are checked for being enabled.
    for (QAction* item : window.fullReportingMenu()->menu()->actions())
        EXPECT_TRUE(item->isEnabled()) << qPrintable(item->text());
    EXPECT_EQ(window.cashMenuAction()->text(), s("Cash..."));
    EXPECT_EQ(window.cashToolAction()->text(), s("Cash"));
    EXPECT_TRUE(window.cashMenuAction()->isVisible());
    EXPECT_TRUE(window.cashToolAction()->isVisible());

    // The window flag "Cash" hides the cash book; without "Check all reports" only the
    // operator's own report is left.
    runtime->cashiers().AddLevel(s("Desk"), qint64(1) << int(operators::Window::Cash),
                                 qint64(1) << int(operators::Right::CheckAllReports));
    operators::TCashier op(runtime->cashiers());
    op.setUsername(s("anna"));
    op.setPassword(s("pw"));
    op.setLevel(s("Desk"));
    op.Save();
    // Applies anna's level to the window; the expectations after it show what that level hides and
    // shows.
    window.SetCashier(s("anna"), false);
    EXPECT_FALSE(window.cashMenuAction()->isVisible());
    EXPECT_FALSE(window.cashToolAction()->isVisible());
    EXPECT_FALSE(window.fullReportingMenu()->isVisible());
    EXPECT_TRUE(window.limitedReportingMenu()->isVisible());
}

} // namespace
