/*
 * Holds the pieces both report windows share: the tool bar's date, cashier and branch controls, a
 * busy cursor for slow work, and the two ways a finished HTML page leaves the program, on the
 * printer or as a PDF file. addRangeTools fills and lays out controls that the window owns, and
 * the window later reads the branch box back through chosenBranches. The print and PDF helpers
 * show the busy cursor only while writing, and they give it back before any failure reaches the
 * prompt, so a message box never appears under a wait cursor.
 */
#include "ui/reports/report_output.h"

#include "db/db_error.h"
#include "desk/reports.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "operators/cashier.h"
#include "operators/cashier_store.h"
#include "ui/qt_document_printer.h"
#include "ui/receipt_printer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QSaveFile>
#include <QStandardPaths>
#include <QToolBar>

namespace lanora::ui {

using lang::tx;

// Pushes the wait cursor at once. busy_ starts true, so the destructor or release pops it once.
BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    release();
}

void BusyCursor::release() {
    // Restoring pops Qt's override-cursor stack, so a second restore after an explicit release
    // would pop a cursor set elsewhere. The flag makes every later call do nothing.
    if (busy_)
        QApplication::restoreOverrideCursor();
    busy_ = false;
}

QStringList cashierChoices(operators::CashierStore& cashiers) {
    QStringList names{tx("All Cashiers")};
    // GetAdmin may return nothing. In that case the list holds only "All Cashiers" and the cashier
    // list.
    if (const auto admin = cashiers.GetAdmin())
        names << admin->Username();
    names << cashiers.GetCashierList();
    return names;
}

void fillBranchChoices(QComboBox& branch, desk::ServerRuntime& runtime) {
    const QString own = runtime.branch();
    branch.addItem(own, own);
    QStringList others;
    try {
        others = desk::journalBranches(runtime.database());
    } catch (const db::DbError&) {
        // Without the list the window still reads this branch and all of them.
    }
    for (const QString& name : others)
        if (name != own && !name.isEmpty())
            branch.addItem(name, name);
    // This item is added without data, so its currentData is invalid. chosenBranches turns that
    // into the empty list that means every branch.
    branch.addItem(tx("All Branches"));
    // Index 0 is this server's own branch, the first item added.
    branch.setCurrentIndex(0);
}

QStringList chosenBranches(const QComboBox& branch) {
    const QVariant name = branch.currentData();
    return name.isValid() ? QStringList{name.toString()} : QStringList{};
}

void addRangeTools(QToolBar& bar, desk::ServerRuntime& runtime, QDateEdit& start, QDateEdit& end,
                   QCheckBox* showAll, QComboBox& cashier, QComboBox& branch) {
    // Both dates open on the business day derived from the clock and the configured day start
    // RStartTime, not on the calendar date.
    const QDate today =
        desk::businessDay(runtime.clock().now(), runtime.settingsStore().server().RStartTime);
    for (QDateEdit* date : {&start, &end}) {
        date->setCalendarPopup(true);
        date->setDate(today);
    }
    cashier.addItems(cashierChoices(runtime.cashiers()));
    cashier.setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // Each caption is parented to the bar, which deletes it along with itself.
    const auto label = [&bar](const char* text) {
        auto* caption = new QLabel(QString::fromLatin1(text), &bar);
        caption->setContentsMargins(8, 0, 4, 0);
        bar.addWidget(caption);
    };
    bar.setToolButtonStyle(Qt::ToolButtonTextOnly);
    label("Start Date");
    bar.addWidget(&start);
    label("End Date");
    bar.addWidget(&end);
    if (showAll)
        bar.addWidget(showAll);
    bar.addSeparator();
    label("Cashier");
    bar.addWidget(&cashier);
    fillBranchChoices(branch, runtime);
    branch.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label("Branch");
    bar.addWidget(&branch);
    bar.addSeparator();
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // or a failed commit therefore leaves any earlier file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

void printReportPage(desk::ServerRuntime& runtime, const QByteArray& html, ReportPrompt& prompt) {
    const QString printer = runtime.settingsStore().server().PrinterInfo.Name;
    // A blank or whitespace-only printer name counts as no printer, so nothing is sent.
    if (printer.trimmed().isEmpty()) {
        prompt.error(lang::Translate(NoPrinterText));
        return;
    }
    BusyCursor busy;
    QString error;
    QtDocumentPrinter printing;
    const bool printed = printing.print({desk::PrintDocument::Format::Html, html}, printer, &error);
    // The cursor is released before the error is shown, so the message box appears with the normal
    // pointer.
    busy.release();
    if (!printed)
        prompt.error(error);
}

void saveReportPdf(const QByteArray& html, const QString& proposedName, ReportPrompt& prompt) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        prompt.saveFile(tx("Save as PDF"), tx("PDF files") + QStringLiteral(" (*.pdf)"),
                        QDir(folder).filePath(proposedName));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    BusyCursor busy;
    QString error;
    QtDocumentPrinter printing;
    const QByteArray pdf = printing.pdf({desk::PrintDocument::Format::Html, html}, &error);
    // An empty PDF counts as a failure and no file is written. The error text then is whatever the
    // printer's pdf call left in it.
    const bool written = !pdf.isEmpty() && writeWholeFile(path, pdf, &error);
    busy.release();
    if (!written)
        prompt.error(error);
}

} // namespace lanora::ui
