/*
 * Builds a RestrictionsPrompt whose four callbacks show Qt message boxes and file dialogs over one
 * parent widget. The parent is held through a QPointer, so a callback that runs after the parent
 * is destroyed passes a null parent rather than a dangling one.
 */
#include "ui/restrictions/restrictions_prompt.h"

#include "lang/translation_table.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace lanora::ui {

RestrictionsPrompt restrictionsPromptBoxes(QWidget* parent) {
    using lang::tx;
    // The parent may go before a prompt that still holds it.
    QPointer<QWidget> over(parent);
    RestrictionsPrompt p;
    // Only an explicit Yes counts as consent, and any other answer yields false.
    p.ask = [over](const QString& question) {
        return QMessageBox::question(over, tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    p.error = [over](const QString& text) { QMessageBox::critical(over, tx("Error"), text); };
    p.openFile = [over](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(over, title, {}, filter);
    };
    p.saveFile = [over](const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(over, title, {}, filter);
    };
    return p;
}

} // namespace lanora::ui
