/*
 * Shows a summary of a range of business days: a tool bar with dates, cashier and branch, three
 * tables on the left and two revenue charts on the right. rebuild reads the summary for the chosen
 * range, cashier and branch into summary_, and showTables and showCharts then draw it. print and
 * the PDF export render that same stored summary, charts included, into an HTML page without
 * reading the database again. Both charts are built anew on each rebuild and replace the ones the
 * views held. Ranges up to 31 days show a bar per day; longer ranges show a line.
 */
#include "ui/reports/summary_window.h"

#include "desk/report_export.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "sessions/price_format.h"
#include "ui/reports/chart_renderer.h"
#include "ui/reports/report_model.h"
#include "ui/reports/report_output.h"
#include "ui/translate_form.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineSeries>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace lanora::ui {

using lang::tx;

namespace {

// Beyond a month a bar per day is too thin to read: the days become a line over a date axis.
constexpr int DayBarsUpTo = 31;

// One color serves the bars and the day line, so both charts match.
const QColor BarColor(0x2f, 0x6f, 0xb8);

// The same round steps as the printed charts.
QValueAxis* moneyAxis(double low, double high) {
    // The range runs from the first tick to the last, with one tick per step, so the labels fall
    // on the round values.
    const QVector<double> ticks = axisTicks(low, high);
    auto* amounts = new QValueAxis;
    amounts->setRange(ticks.front(), ticks.back());
    amounts->setTickCount(int(ticks.size()));
    amounts->setLabelFormat(QStringLiteral("%.2f"));
    return amounts;
}

// Every summary table is read-only and unselectable. The first column takes the spare width, and
// the others fit their text.
QTableWidget* makeTable(const QStringList& headers, QWidget* parent) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->hide();
    table->setWordWrap(false);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < headers.size(); ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    return table;
}

// A table as tall as its rows, so that the three stand together without gaps.
void fitHeight(QTableWidget& table) {
    // The header, the frame on both sides and every row add up to the exact height, so no scroll
    // bar appears inside a table.
    int height = table.horizontalHeader()->sizeHint().height() + 2 * table.frameWidth();
    for (int row = 0; row < table.rowCount(); ++row)
        height += table.rowHeight(row);
    table.setFixedHeight(height);
}

void setRow(QTableWidget& table, int row, const QStringList& cells, bool bold = false) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells.at(c));
        // Only the label column stays left-aligned, so the numbers line up on the right.
        if (c > 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        // The table takes ownership of each item.
        table.setItem(row, c, item);
    }
}

QChart* barChart(const QString& title, const QVector<QPair<QString, double>>& bars) {
    auto* set = new QBarSet(tx("Revenue"));
    set->setColor(BarColor);
    set->setBorderColor(BarColor);
    QStringList labels;
    // Both bounds start at 0, so the money axis always includes zero, and a negative amount lowers
    // the bottom.
    double high = 0, low = 0;
    for (const auto& [label, money] : bars) {
        labels << label;
        *set << money;
        high = std::max(high, money);
        low = std::min(low, money);
    }
    auto* series = new QBarSeries;
    series->append(set);
    // A short range keeps slim bars rather than one slab across the chart.
    series->setBarWidth(std::min(0.75, 0.1 * std::max<qsizetype>(1, bars.size())));
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(title);
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    chart->addAxis(moneyAxis(low, high), Qt::AlignLeft);
    // The money axis is the only vertical axis added, so front() returns it.
    series->attachAxis(chart->axes(Qt::Vertical).front());
    return chart;
}

QChart* dayLineChart(const QString& title, const QVector<QPair<QDate, qint64>>& days) {
    auto* series = new QLineSeries;
    series->setName(tx("Revenue"));
    series->setColor(BarColor);
    double high = 0, low = 0;
    for (const auto& [day, value] : days) {
        const double money = platform::fromCurrency(value);
        // Each day is placed at local noon, so its point sits in the middle of the day on the date
        // axis rather than on a day boundary.
        series->append(double(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch()), money);
        high = std::max(high, money);
        low = std::min(low, money);
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(title);
    auto* dates = new QDateTimeAxis;
    dates->setFormat(QStringLiteral("dd MMM"));
    dates->setTickCount(8);
    chart->addAxis(dates, Qt::AlignBottom);
    series->attachAxis(dates);
    chart->addAxis(moneyAxis(low, high), Qt::AlignLeft);
    series->attachAxis(chart->axes(Qt::Vertical).front());
    return chart;
}

} // namespace

SummaryWindow::SummaryWindow(desk::ServerRuntime& runtime, QWidget* parent, ReportPrompt prompt)
    : QDialog(parent), runtime_(runtime),
      prompt_(prompt.error ? std::move(prompt) : reportPromptBoxes(this)),
      toolBar_(new QToolBar(this)), startDate_(new QDateEdit(this)), endDate_(new QDateEdit(this)),
      cashier_(new QComboBox(this)), branch_(new QComboBox(this)),
      figures_(makeTable({QStringLiteral("Figure"), QStringLiteral("Value")}, this)),
      byOperation_(makeTable(
          {QStringLiteral("Operation"), QStringLiteral("Count"), QStringLiteral("Collected")},
          this)),
      byOperator_(makeTable(
          {QStringLiteral("Cashier"), QStringLiteral("Count"), QStringLiteral("Collected")}, this)),
      hourChart_(new QChartView(this)), dayChart_(new QChartView(this)) {
    setWindowTitle(QStringLiteral("Summary"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The summary has no Show all box, so none is passed.
    addRangeTools(*toolBar_, runtime, *startDate_, *endDate_, nullptr, *cashier_, *branch_);
    toolBar_->addAction(QStringLiteral("Print"), this, &SummaryWindow::print);
    toolBar_->addAction(QStringLiteral("PDF..."), this, &SummaryWindow::savePdf);

    for (QChartView* view : {hourChart_, dayChart_}) {
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(240);
    }
    auto* tables = new QWidget(this);
    auto* left = new QVBoxLayout(tables);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(figures_);
    left->addWidget(byOperation_);
    left->addWidget(byOperator_);
    left->addStretch();
    auto* charts = new QWidget(this);
    auto* right = new QVBoxLayout(charts);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(hourChart_);
    right->addWidget(dayChart_);
    // A café with many operators scrolls its tables rather than squeezing the charts.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(tables);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(scroll);
    splitter->addWidget(charts);
    splitter->setStretchFactor(1, 1);
    // These are the starting widths of the tables and the charts. The charts take any extra width
    // as the window grows.
    splitter->setSizes({380, 820});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar_);
    layout->addWidget(splitter, 1);
    resize(1200, 720);
    TranslateForm(this);

    // Each change of range, cashier or branch reads the summary again.
    connect(startDate_, &QDateEdit::dateChanged, this, &SummaryWindow::rebuild);
    connect(endDate_, &QDateEdit::dateChanged, this, &SummaryWindow::rebuild);
    connect(cashier_, &QComboBox::currentIndexChanged, this, &SummaryWindow::rebuild);
    connect(branch_, &QComboBox::currentIndexChanged, this, &SummaryWindow::rebuild);
    rebuild();
}

void SummaryWindow::rebuild() {
    const platform::TDateTime dayStart = runtime_.settingsStore().server().RStartTime;
    const desk::BusinessWindow window =
        desk::GetEndDate(startDate_->date(), endDate_->date(), dayStart);
    // Index 0 is "All Cashiers", which is sent as an empty name.
    const QString cashier = cashier_->currentIndex() > 0 ? cashier_->currentText() : QString();
    try {
        summary_ = desk::daySummary(runtime_.database(), window, cashier, dayStart,
                                    chosenBranches(*branch_));
    } catch (const std::exception& e) {
        // On failure the summary is cleared but keeps the requested window, so the tables and
        // charts draw an empty result for that range.
        summary_ = {};
        summary_.window = window;
        prompt_.error(QString::fromUtf8(e.what()));
    }
    showTables();
    showCharts();
}

void SummaryWindow::showTables() {
    const net::TCurrencyInfo& currency = runtime_.hub().Currency();
    const auto money = [&](qint64 stored) {
        return sessions::FormatMoney(platform::fromCurrency(stored), currency);
    };
    // The last figure row is drawn bold.
    const auto figures = desk::summaryFigures(summary_, currency);
    figures_->setRowCount(int(figures.size()));
    for (int row = 0; row < figures.size(); ++row)
        setRow(*figures_, row, {figures.at(row).first, figures.at(row).second},
               row == figures.size() - 1);

    const auto fill = [&](QTableWidget& table, const QVector<desk::MoneyLine>& lines,
                          bool operations) {
        table.setRowCount(int(lines.size()));
        for (int row = 0; row < lines.size(); ++row) {
            const desk::MoneyLine& line = lines.at(row);
            bool numeric = false;
            // In the operation table, a numeric key is an operation code and is shown by its
            // translated caption. Any other key is shown as it is, as every key is in the operator
            // table.
            const int code = line.key.toInt(&numeric);
            const QString name =
                operations && numeric ? lang::Translate(desk::operationCaption(code)) : line.key;
            setRow(table, row, {name, QString::number(line.count), money(line.collected)});
        }
    };
    fill(*byOperation_, summary_.byOperation, true);
    fill(*byOperator_, summary_.byOperator, false);
    // Heights are fixed only after the rows are in, since fitHeight sums the current rows.
    for (QTableWidget* table : {figures_, byOperation_, byOperator_})
        fitHeight(*table);
}

void SummaryWindow::showCharts() {
    QChart* hourChart = barChart(tx("Revenue per Hour"), desk::revenueHourBars(summary_));
    // More than DayBarsUpTo days switch from bars to a line: 31 days get 31 bars, while 32 days
    // get a line.
    QChart* dayChart = summary_.revenueByDay.size() <= DayBarsUpTo
                           ? barChart(tx("Revenue per Day"), desk::revenueDayBars(summary_))
                           : dayLineChart(tx("Revenue per Day"), summary_.revenueByDay);
    for (QChart* chart : {hourChart, dayChart}) {
        chart->legend()->hide();
        chart->setMargins(QMargins(4, 4, 4, 4));
        QFont title = chart->titleFont();
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.2);
        chart->setTitleFont(title);
    }
    // The views own their charts: setting a new one frees the old.
    QChart* oldHour = hourChart_->chart();
    QChart* oldDay = dayChart_->chart();
    hourChart_->setChart(hourChart);
    dayChart_->setChart(dayChart);
    delete oldHour;
    delete oldDay;
}

// The caption gains the cashier when one is chosen, and it always gains the branch box's text, as
// in "Summary - All Branches".
desk::ExportHeading SummaryWindow::heading() const {
    desk::ExportHeading heading;
    heading.caption = windowTitle();
    heading.startDate = startDate_->date();
    heading.endDate = endDate_->date();
    heading.currency = runtime_.hub().Currency();
    if (cashier_->currentIndex() > 0)
        heading.caption += QStringLiteral(" - ") + cashier_->currentText();
    heading.caption += QStringLiteral(" - ") + branch_->currentText();
    return heading;
}

QByteArray SummaryWindow::page() const {
    // The renderer draws the charts into the page using the hub's currency. The page is built from
    // the summary already on screen, not from a new read.
    QtChartRenderer renderer(runtime_.hub().Currency());
    return desk::summaryPage(summary_, heading(), &renderer);
}

void SummaryWindow::print() {
    printReportPage(runtime_, page(), prompt_);
}

void SummaryWindow::savePdf() {
    // The file is named after the two date boxes, in yyyy-MM-dd form.
    const QString name =
        QStringLiteral("summary-%1-%2.pdf")
            .arg(startDate_->date().toString(Qt::ISODate), endDate_->date().toString(Qt::ISODate));
    saveReportPdf(page(), name, prompt_);
}

} // namespace lanora::ui
