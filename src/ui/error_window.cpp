/*
 * Shows an error dialog with the file name, the error text (read-only) and a "Show error messages"
 * box that starts checked. ask runs it modally and returns the box's state only when OK closed it.
 */
#include "ui/error_window.h"

#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lanora::ui {

ErrorWindow::ErrorWindow(const QString& file, const QString& block, QWidget* parent)
    : QDialog(parent), show_(new QCheckBox(QStringLiteral("Show error messages"), this)) {
    setObjectName(QStringLiteral("frmError"));
    setWindowTitle(QStringLiteral("Error"));
    auto* where = new QLabel(file, this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* text = new QPlainTextEdit(block.trimmed(), this);
    text->setReadOnly(true);
    show_->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addWidget(text);
    layout->addWidget(show_);
    layout->addWidget(buttons);
    // Runs once every child exists, so all of them are reached, the path label included.
    TranslateForm(this);
    where->setText(file); // a path is not a text to translate
    resize(520, 360);
}

std::optional<bool> ErrorWindow::ask(const QString& file, const QString& block, QWidget* parent) {
    ErrorWindow window(file, block, parent);
    // Closing any other way, such as Escape or the title bar, gives no value, so the caller can
    // tell it apart from an unchecked box.
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.showMessages().isChecked();
}

} // namespace lanora::ui
