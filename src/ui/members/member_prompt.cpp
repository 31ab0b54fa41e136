/*
 * Builds a MemberPrompt whose members each open a real Qt message box or file dialog over the
 * given parent, with titles passed through tx. ask is true only for Yes, exec is true only when
 * the dialog ends Accepted, and the file pickers return Qt's result, which is an empty string on
 * cancel.
 */
#include "ui/members/member_prompt.h"

#include "lang/translation_table.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace lanora::ui {

using lang::tx;

MemberPrompt memberPromptBoxes(QWidget* parent) {
    MemberPrompt prompt;
    // Each lambda keeps the parent pointer by value, so parent must still exist whenever a prompt
    // is used.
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
    prompt.inform = [parent](const QString& text) {
        QMessageBox::information(parent, tx("Information"), text);
    };
    prompt.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    prompt.openFile = [parent](const QString& title, const QString& filter) {
        // An empty directory argument lets the open dialog start at Qt's default location.
        return QFileDialog::getOpenFileName(parent, title, {}, filter);
    };
    prompt.saveFile = [parent](const QString& title, const QString& filter,
                               const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    };
    return prompt;
}

} // namespace lanora::ui
