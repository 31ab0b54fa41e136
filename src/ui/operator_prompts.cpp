/*
 * Builds OperatorPrompts that show modal message boxes with translated titles.
 */
#include "ui/operator_prompts.h"

#include "lang/translation_table.h"

#include <QMessageBox>
#include <QPointer>

namespace lanora::ui {

OperatorPrompts messageBoxPrompts(QWidget* parent) {
    // The QPointer becomes null if parent is destroyed, so a later box gets no parent rather than
    // a dangling one.
    QPointer<QWidget> owner(parent);
    OperatorPrompts prompts;
    prompts.error = [owner](const QString& text) {
        QMessageBox::critical(owner, lang::Translate(QStringLiteral("Error")), text);
    };
    prompts.information = [owner](const QString& text) {
        QMessageBox::information(owner, lang::Translate(QStringLiteral("Information")), text);
    };
    return prompts;
}

} // namespace lanora::ui
