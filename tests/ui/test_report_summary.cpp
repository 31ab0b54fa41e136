/*
 * Checks the reporting summary: the tick values chosen for chart axes, where the Qt chart renderer
 * paints bars, and the summary window's tables, figures, hour chart and printed page. The fixture
 * creates two desk accounts. It then books four rows on 9 May through the runtime's journal,
 * moving the test clock to each row's time first. Last, it parks the clock at noon so the window
 * opens on that day. The window's tables are read back as " | "-joined strings and compared with
 * money formatted in the runtime's own currency.
 */
#include "desk/journal.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "qt_app.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/reports/chart_renderer.h"
#include "ui/reports/summary_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>

#include <gtest/gtest.h>

using namespace lanora;
using platform::encodeDate;
using platform::encodeTime;
using test::s;

namespace {

// Each case gives a value range and the exact ticks expected: the ticks cover both ends and
// include zero, with steps such as 0.2, 2, 20, 50 or 250 (0..7.3 gives 0, 2, 4, 6, 8).
TEST(ChartAxisTest, RoundStepsThatHoldEveryValueAndZero) {
    const struct {
        double low, high;
        QVector<double> ticks;
    } cases[] = {
        {0, 0, {0, 0.2, 0.4, 0.6, 0.8, 1}}, // nothing earned: still a readable axis
        {0, 7.3, {0, 2, 4, 6, 8}},          {0, 100, {0, 20, 40, 60, 80, 100}},
        {-30, 100, {-50, 0, 50, 100}},      {0, 1234.5, {0, 250, 500, 750, 1000, 1250}},
        {5, 9, {0, 2, 4, 6, 8, 10}}, // bars stand on zero
    };
    for (const auto& c : cases) {
        const QVector<double> ticks = ui::axisTicks(c.low, c.high);
        // The size is asserted first so that the index loop below never reads past either vector.
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << ".." << c.high;
        for (int i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks.at(i), c.ticks.at(i), 1e-9) << c.low << ".." << c.high;
    }
}

// Whether any pixel of a column range of the plot has the bars' blue.
bool hasBar(const QImage& image, int fromX, int toX) {
    // The colour match is exact, so blended edge pixels of another shade do not count as a bar.
    for (int x = fromX; x < toX; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == QColor(0x2f, 0x6f, 0xb8))
                return true;
    return false;
}

TEST(ChartRendererTest, DrawsABarWhereThereIsMoneyAndNoneWhereThereIsNone) {
    test::qtApp();
    // A default currency and a 600x300 picture; the bar-position checks below rely on this width.
    ui::QtChartRenderer renderer(net::TCurrencyInfo{}, QSize(600, 300));
    const QImage image =
        renderer.barChart(s("Revenue per Hour"), {{s("06"), 0}, {s("07"), 42.5}, {s("08"), 0}});
    ASSERT_EQ(image.size(), QSize(600, 300));
    // The plot spans about the right five sixths; each bar takes a third of it.
    EXPECT_FALSE(hasBar(image, 120, 250));
    EXPECT_TRUE(hasBar(image, 300, 400));
    EXPECT_FALSE(hasBar(image, 480, 590));

    const QByteArray png = renderer.barChartPng(s("Revenue per Day"), {{s("09.05"), 10}});
    // A PNG stream always starts with these signature bytes; the decoded picture must keep the
    // renderer's size.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(600, 300));
}

class SummaryWindowTest : public test::StartedRuntime {
protected:
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
        // Without a started runtime there is nothing to book into, so the fixture stops here.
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
        // anna takes 2.50 + 1.75 = 4.25 in the 08:00 hour and bob 4.00 - 3.00 = 1.00 in the 11:00
        // hour. The day's total is 5.25, and usage sums 60 + 120 = 180 minutes.
        book("anna", encodeTime(8, 15, 0), desk::op::Usage, 2.50, 60);
        book("anna", encodeTime(8, 40, 0), desk::op::Cafeteria, 1.75, 0);
        book("bob", encodeTime(11, 5, 0), desk::op::Usage, 4.00, 120);
        book("bob", encodeTime(11, 30, 0), desk::op::CashExpense, -3.00, 0);
        // Booking moved the clock, so it is set after the last row; the window's default date
        // comes from it.
        clock.set(encodeDate(2026, 5, 9) + encodeTime(12, 0, 0));
    }

    void book(const char* cashier, platform::TDateTime time, int operation, double collected,
              int used) {
        // The journal stamps the row with the clock's time and the current operator, so both are
        // set before the call.
        clock.set(encodeDate(2026, 5, 9) + time);
        runtime->setOperatorName(s(cashier));
        desk::TClientRecord row;
        row.Hostname = s("PC01");
        row.Cost = row.Collected = collected;
        row.Used = used;
        runtime->journal().SetTransaction(row, operation);
    }
    // Each cell must hold an item; the text of an empty cell would be read through a null pointer.
    QStringList rows(const QTableWidget& table) const {
        QStringList out;
        for (int r = 0; r < table.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table.columnCount(); ++c)
                cells << table.item(r, c)->text();
            out << cells.join(s(" | "));
        }
        return out;
    }
    QString money(double amount) const {
        return sessions::FormatMoney(amount, runtime->hub().Currency());
    }
};

TEST_F(SummaryWindowTest, TheDayByOperationByOperatorAndByHour) {
    QStringList errors;
    ui::ReportPrompt prompt;
    prompt.error = [&](const QString& e) { errors << e; };
    ui::SummaryWindow window(*runtime, nullptr, prompt);
    EXPECT_EQ(window.startDate().date(), QDate(2026, 5, 9));

    // Usage Cost 2.50 + 4.00 = 6.50 over two rows; the cash expense is kept as a negative amount.
    EXPECT_EQ(rows(window.byOperation()), (QStringList{s("Usage Cost | 2 | ") + money(6.50),
                                                       s("Cafeteria | 1 | ") + money(1.75),
                                                       s("Expense | 1 | ") + money(-3.00)}));
    EXPECT_EQ(rows(window.byOperator()),
              (QStringList{s("anna | 2 | ") + money(4.25), s("bob | 2 | ") + money(1.00)}));
    EXPECT_TRUE(rows(window.figures()).contains(s("Total | ") + money(5.25)));
    EXPECT_TRUE(rows(window.figures()).contains(s("Hours Sold | 03:00:00 (180 min)")));

    // The hour chart: 24 bars from the day's start, the money at 08:00 and 11:00.
    QChart* chart = window.hourChart().chart();
    ASSERT_NE(chart, nullptr);
    auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
    ASSERT_NE(series, nullptr);
    QBarSet* bars = series->barSets().value(0);
    ASSERT_EQ(bars->count(), 24);
    // The bars start at hour 06, so 08:00 falls on index 2 and 11:00 on index 5.
    EXPECT_DOUBLE_EQ(bars->at(2), 4.25);
    EXPECT_DOUBLE_EQ(bars->at(5), 1.00);
    auto* hours = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(hours->categories().front(), s("06"));

    // One operator: his rows alone.
    window.cashier().setCurrentText(s("bob"));
    // Choosing a name in the operator box refilters the table at once, without any other call.
    EXPECT_EQ(rows(window.byOperator()), QStringList{s("bob | 2 | ") + money(1.00)});

    // The printed page carries both charts as pictures.
    const QByteArray page = window.page();
    // One <img> for each of the two charts; the first 400 bytes are printed on failure to help
    // diagnose it.
    EXPECT_EQ(page.count("<img"), 2) << page.left(400).constData();
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(s("|")));
}

} // namespace
