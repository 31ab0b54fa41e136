/*
 * Runs one report window. The constructor builds the tool bar, grid and footer, wires every
 * control to rebuild, and reads the rows at once. rebuild turns the controls into a
 * desk::ReportFilter, runs the report, shows its totals in the footer, hands the rows to the model
 * and sizes the columns. The exports never reuse the model's rows: they read the report again with
 * the same filter and write it as HTML, CSV, a printed page or a PDF. The HTML file left in the
 * program folder is removed when the window closes or is destroyed. For the operator's own report,
 * the filter ignores the hidden tool bar and fixes today's rows for that operator and branch.
 */
#include "ui/reports/report_window.h"

#include "db/db_error.h"
#include "desk/report_export.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "sessions/price_format.h"
#include "ui/reports/report_output.h"
#include "ui/translate_form.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

namespace {

// Only these kinds carry used minutes, so only they show the used-time label in the footer.
bool showsUsedTime(desk::ReportKind kind) {
    return kind == desk::ReportKind::Transactions || kind == desk::ReportKind::Timers;
}

} // namespace

// Only the error part of a given prompt is checked. A prompt with error set is kept whole; any
// other prompt is replaced by message boxes.
ReportWindow::ReportWindow(desk::ServerRuntime& runtime, const ReportMenuItem& item,
                           QWidget* parent, ReportPrompt prompt)
    : QDialog(parent), runtime_(runtime), item_(item),
      prompt_(prompt.error ? std::move(prompt) : reportPromptBoxes(this)),
      model_(runtime.hub().Currency()), toolBar_(new QToolBar(this)),
      startDate_(new QDateEdit(this)), endDate_(new QDateEdit(this)),
      showAll_(new QCheckBox(QStringLiteral("Show all"), this)), cashier_(new QComboBox(this)),
      branch_(new QComboBox(this)), grid_(new QTableView(this)), count_(new QLabel(this)),
      usedTime_(new QLabel(this)), total_(new QLabel(this)) {
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    addRangeTools(*toolBar_, runtime, *startDate_, *endDate_, showAll_, *cashier_, *branch_);
    toolBar_->addAction(QStringLiteral("HTML"), this, &ReportWindow::exportHtml);
    toolBar_->addAction(QStringLiteral("CSV"), this, &ReportWindow::exportCsv);
    toolBar_->addAction(QStringLiteral("Print"), this, &ReportWindow::print);
    toolBar_->addAction(QStringLiteral("PDF..."), this, &ReportWindow::savePdf);
    // The own-rows report hides the whole tool bar, and its filter never reads these controls.
    toolBar_->setVisible(!ownRows());

    grid_->setModel(&model_);
    // Read-only for every operator: a money journal is never changed without a trace.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->hide();
    // Fixed mode with one default height gives every row the font's line height plus 8 pixels,
    // without measuring each row's contents.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);

    QFont bold = count_->font();
    bold.setBold(true);
    auto* footer = new QHBoxLayout;
    for (QLabel* label : {count_, usedTime_, total_})
        label->setFont(bold);
    footer->addWidget(count_);
    footer->addStretch();
    footer->addWidget(usedTime_);
    footer->addStretch();
    footer->addWidget(total_);
    usedTime_->setVisible(showsUsedTime(item_.kind));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_, 1);
    layout->addLayout(footer);
    resize(1100, 600);
    // The title is set after TranslateForm, and it arrives already translated from reportCaption.
    TranslateForm(this);
    setWindowTitle(reportCaption(item_));

    // Picking a date clears Show all, so the chosen range is what gets read.
    connect(startDate_, &QDateEdit::dateChanged, this, [this] {
        showAll_->setChecked(false);
        rebuild();
    });
    connect(endDate_, &QDateEdit::dateChanged, this, [this] {
        showAll_->setChecked(false);
        rebuild();
    });
    connect(showAll_, &QCheckBox::toggled, this, &ReportWindow::rebuild);
    connect(cashier_, &QComboBox::currentIndexChanged, this, &ReportWindow::rebuild);
    connect(branch_, &QComboBox::currentIndexChanged, this, &ReportWindow::rebuild);
    // The rows are read during construction, so a read failure already goes to the prompt chosen
    // above.
    rebuild();
}

ReportWindow::~ReportWindow() {
    removeHtmlExport();
}

desk::ReportFilter ReportWindow::filter() const {
    desk::ReportFilter filter;
    filter.kind = item_.kind;
    filter.operation = item_.operation;
    filter.cash = item_.cash;
    const platform::TDateTime dayStart = runtime_.settingsStore().server().RStartTime;
    // The own report ignores every control. It reads one business day, today, for the signed-in
    // operator on this server's branch.
    if (ownRows()) {
        const QDate today = desk::businessDay(runtime_.clock().now(), dayStart);
        // Passing the same day as start and end yields the window of that single business day.
        filter.window = desk::GetEndDate(today, today, dayStart);
        filter.cashier = runtime_.operatorName();
        filter.branches = {runtime_.branch()};
        return filter;
    }
    filter.showAll = showAll_->isChecked();
    filter.window = desk::GetEndDate(startDate_->date(), endDate_->date(), dayStart);
    // Index 0 is "All Cashiers", which leaves cashier unset.
    if (cashier_->currentIndex() > 0)
        filter.cashier = cashier_->currentText();
    filter.branches = chosenBranches(*branch_);
    return filter;
}

void ReportWindow::rebuild() {
    desk::Report report;
    try {
        // On any read failure the error is shown and report stays default-constructed. The grid
        // and footer then show that empty report rather than the previous one.
        report = desk::runReport(runtime_.database(), filter());
    } catch (const std::exception& e) {
        prompt_.error(QString::fromUtf8(e.what()));
    }
    // The footer takes the totals before the report is moved into the model.
    showFooter(report.totals);
    model_.setReport(std::move(report));
    fitColumns();
}

// Every column as wide as its values with room to breathe; the description (the item of an
// order) takes what is left, since the operator reads it most.
void ReportWindow::fitColumns() {
    QHeaderView& header = *grid_->horizontalHeader();
    // Every section is first reset to Interactive, since a column that stretched for the previous
    // report would otherwise keep stretching.
    header.setStretchLastSection(false);
    for (int c = 0; c < model_.columnCount(); ++c)
        header.setSectionResizeMode(c, QHeaderView::Interactive);
    grid_->resizeColumnsToContents();
    for (int c = 0; c < model_.columnCount(); ++c) {
        // Each measured width gets 12 extra pixels. A description column (DDesc or DItem) then
        // stretches over whatever width is left.
        grid_->setColumnWidth(c, grid_->columnWidth(c) + 12);
        const QString field = model_.report().columns.at(c).field;
        if (field == QLatin1String("DDesc") || field == QLatin1String("DItem"))
            header.setSectionResizeMode(c, QHeaderView::Stretch);
    }
}

void ReportWindow::showFooter(const desk::ReportTotals& totals) {
    // totals.total is the stored integer amount. fromCurrency turns it into money before it is
    // formatted with the hub's currency.
    const QString money =
        sessions::FormatMoney(platform::fromCurrency(totals.total), runtime_.hub().Currency());
    count_->setText(QStringLiteral("   %1: %2").arg(tx("Count")).arg(totals.count));
    total_->setText(QStringLiteral("%1: %2   ").arg(tx("Total"), money));
    // The duration text is followed by the raw count: 125 used minutes end in "(125 min)".
    usedTime_->setText(QStringLiteral("%1: %2 (%3 %4)")
                           .arg(tx("Used Time"), desk::durationText(totals.usedMinutes))
                           .arg(totals.usedMinutes)
                           .arg(tx("min")));
}

desk::ExportHeading ReportWindow::heading() const {
    desk::ExportHeading heading;
    heading.caption = windowTitle();
    // filter() sets showAll from the check box only outside the own report.
    heading.showAll = filter().showAll;
    heading.startDate = startDate_->date();
    heading.endDate = endDate_->date();
    heading.currency = runtime_.hub().Currency();
    // The own report's hidden date boxes are not used. Its heading states today for both dates,
    // matching its filter.
    if (ownRows()) {
        const QDate today =
            desk::businessDay(runtime_.clock().now(), runtime_.settingsStore().server().RStartTime);
        heading.startDate = heading.endDate = today;
    }
    // The column captions come from the report kind's columns, translated.
    for (const desk::ReportColumn& column : desk::reportColumns(item_.kind))
        heading.captions << lang::Translate(column.caption);
    return heading;
}

// The exports read the rows again: the desk may have booked more since the grid was filled.
desk::Report ReportWindow::readAgain() {
    return desk::runReport(runtime_.database(), filter());
}

void ReportWindow::exportFile(const char* name,
                              QByteArray (*write)(const desk::Report&, const desk::ExportHeading&),
                              const char* question) {
    // The file goes in the program's home folder under a fixed name, so each export replaces the
    // last one of its kind.
    const QString path = runtime_.home().file(QString::fromLatin1(name));
    BusyCursor busy;
    QString error;
    try {
        // The write's result is not read here. Success is judged by error staying empty, since
        // writeWholeFile sets it only on failure; a throwing read or export fills it instead.
        writeWholeFile(path, write(readAgain(), heading()), &error);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // The cursor is given back before any message box appears.
    busy.release();
    if (!error.isEmpty()) {
        prompt_.error(error);
        return;
    }
    // The file is opened only after a Yes.
    if (prompt_.ask(tx(question)))
        prompt_.open(QUrl::fromLocalFile(path));
}

void ReportWindow::exportHtml() {
    exportFile(desk::ReportHtmlFile, &desk::reportXhtml,
               "HTML file created. Would you like to open now?");
}

void ReportWindow::exportCsv() {
    exportFile(desk::ReportCsvFile, &desk::reportCsv,
               "CSV file created. Would you like to open now?");
}

std::optional<QByteArray> ReportWindow::printablePage() {
    try {
        // The rows are read again, so the page holds what the desk has booked up to now.
        return desk::reportXhtml(readAgain(), heading());
    } catch (const std::exception& e) {
        prompt_.error(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void ReportWindow::print() {
    if (const auto page = printablePage())
        printReportPage(runtime_, *page, prompt_);
}

void ReportWindow::savePdf() {
    const auto page = printablePage();
    if (!page)
        return;
    const desk::ExportHeading h = heading();
    // With Show all checked, the name is plain report.pdf. Otherwise it is report-start-end.pdf,
    // with both dates in yyyy-MM-dd form.
    const QString name =
        h.showAll ? QStringLiteral("report.pdf")
                  : QStringLiteral("report-%1-%2.pdf")
                        .arg(h.startDate.toString(Qt::ISODate), h.endDate.toString(Qt::ISODate));
    saveReportPdf(*page, name, prompt_);
}

void ReportWindow::done(int result) {
    // Closing removes the HTML export. The destructor removes it too, for a window that is
    // destroyed without done.
    removeHtmlExport();
    QDialog::done(result);
}

void ReportWindow::removeHtmlExport() {
    // Removing a file that is not there just returns false, and that result is ignored.
    QFile::remove(runtime_.home().file(QString::fromLatin1(desk::ReportHtmlFile)));
}

} // namespace lanora::ui
