#pragma once

#include "ui/reports/report_prompt.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QToolBar;

namespace lanora::desk {
class ServerRuntime;
}
namespace lanora::operators {
class CashierStore;
}

namespace lanora::ui {

// The busy cursor while a report is written; back to normal before anything is asked.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void release();

private:
    bool busy_ = true;
};

// The choices of a report's operator box: "All Cashiers" first, then every operator account,
// the administrator's too.
QStringList cashierChoices(operators::CashierStore& cashiers);

// The choices of a report's branch box: this server's branch first and chosen, the other
// branches with rows in the database, and "All Branches" last. Each item's data is the branch
// name; "All Branches" has none.
void fillBranchChoices(QComboBox& branch, desk::ServerRuntime& runtime);
// The branches the box chose: one, or every branch there is (empty).
QStringList chosenBranches(const QComboBox& branch);

// The tools both report windows begin their tool bar with: "Start Date" and "End Date" opening
// on the business day the clock is in, "Show all" when the window has one, the "Cashier" box
// and the "Branch" box with their choices.
void addRangeTools(QToolBar& bar, desk::ServerRuntime& runtime, QDateEdit& start, QDateEdit& end,
                   QCheckBox* showAll, QComboBox& cashier, QComboBox& branch);

// Writes bytes to a file whole or not at all. False with error set when it cannot.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error);

// Prints an HTML page of a report on the receipts' printer (a name ending in ".pdf" is a
// file). Failures are told through the prompt.
void printReportPage(desk::ServerRuntime& runtime, const QByteArray& html, ReportPrompt& prompt);
// Asks where to save and writes the page there as a PDF; nothing when no file is chosen.
void saveReportPdf(const QByteArray& html, const QString& proposedName, ReportPrompt& prompt);

} // namespace lanora::ui
