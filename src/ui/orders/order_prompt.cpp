/*
 * Builds the default OrderPrompt, whose callables show modal message boxes with translated titles
 * over a guarded parent, and run dialogs modally, reporting OK as true.
 */
#include "ui/orders/order_prompt.h"

#include "lang/translation_table.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace lanora::ui {

OrderPrompt orderPromptBoxes(QWidget* parent) {
    using lang::tx;
    // The parent may go before a prompt that still holds it.
    QPointer<QWidget> over(parent);
    OrderPrompt p;
    // Anything but Yes, including closing the box, yields false.
    p.ask = [over](const QString& question) {
        return QMessageBox::question(over, tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    p.inform = [over](const QString& text) {
        QMessageBox::information(over, tx("Information"), text);
    };
    p.error = [over](const QString& text) { QMessageBox::critical(over, tx("Error"), text); };
    p.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    return p;
}

} // namespace lanora::ui
