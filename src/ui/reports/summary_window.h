#pragma once

#include "desk/reports.h"
#include "ui/reports/report_prompt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace lanora::desk {
class ServerRuntime;
struct ExportHeading;
} // namespace lanora::desk

namespace lanora::ui {

// The day close ("Summary..."): the money of a range of business days by operation and by
// operator, the day's figures, and its revenue per hour of the business day and per day as
// charts; printed and saved as a PDF with the same charts.
class SummaryWindow : public QDialog {
    Q_OBJECT
public:
    // Without a prompt the window asks with message boxes; a failure to read the first summary
    // already goes to the prompt given here.
    explicit SummaryWindow(desk::ServerRuntime& runtime, QWidget* parent = nullptr,
                           ReportPrompt prompt = {});

    void setPrompt(ReportPrompt prompt) { prompt_ = std::move(prompt); }

    // Reads the summary again for the tool bar's choices.
    void rebuild();
    void print();
    void savePdf();
    // The printable page with its charts, as printed and saved.
    QByteArray page() const;

    const desk::DaySummary& summary() const { return summary_; }
    QDateEdit& startDate() { return *startDate_; }
    QDateEdit& endDate() { return *endDate_; }
    QComboBox& cashier() { return *cashier_; }
    QComboBox& branch() { return *branch_; }
    QTableWidget& byOperation() { return *byOperation_; }
    QTableWidget& byOperator() { return *byOperator_; }
    QTableWidget& figures() { return *figures_; }
    QChartView& hourChart() { return *hourChart_; }
    QChartView& dayChart() { return *dayChart_; }

private:
    desk::ExportHeading heading() const;
    void showTables();
    void showCharts();

    desk::ServerRuntime& runtime_;
    ReportPrompt prompt_;
    desk::DaySummary summary_;
    QToolBar* toolBar_;
    QDateEdit* startDate_;
    QDateEdit* endDate_;
    QComboBox* cashier_;
    QComboBox* branch_;
    QTableWidget* figures_;
    QTableWidget* byOperation_;
    QTableWidget* byOperator_;
    QChartView* hourChart_;
    QChartView* dayChart_;
};

} // namespace lanora::ui
