/*
 * Builds the interactive ReportPrompt: each part opens a modal Qt dialog over parent, and ask
 * counts only a Yes answer as true. open hands the file to the desktop's default handler, and
 * saveFile returns the chosen path, or an empty string when the dialog is cancelled.
 */
#include "ui/reports/report_prompt.h"

#include "lang/translation_table.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace lanora::ui {

using lang::tx;

ReportPrompt reportPromptBoxes(QWidget* parent) {
    ReportPrompt prompt;
    prompt.ask = [parent](const QString& question) {
        return QMessageBox::question(parent, tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompt.error = [parent](const QString& text) {
        QMessageBox::critical(parent, tx("Error"), text);
    };
    prompt.warn = [parent](const QString& text) {
        QMessageBox::warning(parent, tx("Warning"), text);
    };
    prompt.open = [](const QUrl& file) { QDesktopServices::openUrl(file); };
    prompt.saveFile = [parent](const QString& title, const QString& filter,
                               const QString& proposed) {
        // getSaveFileName takes the start path before the filter, so the proposed name opens
        // pre-filled in the Documents folder the caller built it in.
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    };
    return prompt;
}

} // namespace lanora::ui
