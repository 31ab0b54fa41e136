#pragma once

#include "desk/report_export.h"
#include "ui/reports/report_menu_item.h"
#include "ui/reports/report_model.h"
#include "ui/reports/report_prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QTableView>
#include <QToolBar>

#include <optional>

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// One report window for every report of the "Reporting" menus: a range of business days, all
// or one operator, the rows in a read-only grid with their count and totals below, and the
// exports (HTML, CSV, the printer, a PDF). The operator's own report has no tool bar: it shows
// his rows of the current business day and nothing else.
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    // Without a prompt the window asks with message boxes. The rows are read at once, so a
    // failure to read them already goes to the prompt given here.
    ReportWindow(desk::ServerRuntime& runtime, const ReportMenuItem& item,
                 QWidget* parent = nullptr, ReportPrompt prompt = {});
    ~ReportWindow() override;

    void setPrompt(ReportPrompt prompt) { prompt_ = std::move(prompt); }
    ReportPrompt& prompt() { return prompt_; }

    // What the grid shows now, as the desk reads it.
    desk::ReportFilter filter() const;
    // Reads the report again with the tool bar's choices.
    void rebuild();

    // The tool bar's work.
    void exportHtml();
    void exportCsv();
    void print();
    void savePdf();

    QToolBar& toolBar() { return *toolBar_; }
    QDateEdit& startDate() { return *startDate_; }
    QDateEdit& endDate() { return *endDate_; }
    QCheckBox& showAll() { return *showAll_; }
    QComboBox& cashier() { return *cashier_; }
    QComboBox& branch() { return *branch_; }
    QTableView& grid() { return *grid_; }
    const ReportModel& rows() const { return model_; }
    QLabel& count() { return *count_; }
    QLabel& usedTime() { return *usedTime_; }
    QLabel& total() { return *total_; }

    void done(int result) override;

private:
    bool ownRows() const { return item_.operation == desk::reportop::OwnRows; }
    desk::ExportHeading heading() const;
    desk::Report readAgain();
    // The page that is printed and saved as a PDF; none (and the error told) when the rows
    // could not be read.
    std::optional<QByteArray> printablePage();
    // Writes the export into the program folder and offers to open it.
    void exportFile(const char* name,
                    QByteArray (*write)(const desk::Report&, const desk::ExportHeading&),
                    const char* question);
    void showFooter(const desk::ReportTotals& totals);
    void fitColumns();
    void removeHtmlExport();

    desk::ServerRuntime& runtime_;
    ReportMenuItem item_;
    ReportPrompt prompt_;
    ReportModel model_;
    QToolBar* toolBar_;
    QDateEdit* startDate_;
    QDateEdit* endDate_;
    QCheckBox* showAll_;
    QComboBox* cashier_;
    QComboBox* branch_;
    QTableView* grid_;
    QLabel* count_;
    QLabel* usedTime_;
    QLabel* total_;
};

} // namespace lanora::ui
