/*
 * A message editor whose text is returned with CR LF line ends, sent by the button or by Ctrl with
 * either Enter key.
 */
#include "ui/remote/message_dialog.h"

#include "ui/remote/dialog_buttons.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace lanora::ui {

MessageDialog::MessageDialog(QWidget* parent) : QDialog(parent), memo_(new QPlainTextEdit(this)) {
    setWindowTitle(lang::tx("Message"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addWidget(remoteDialogButtons(this, "Send"));
    // Ctrl with both the main Return key and the keypad Enter accepts, like the Send button.
    for (const auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                &QDialog::accept);
    resize(420, 240);
}

QString MessageDialog::text() const {
    QString text = memo_->toPlainText();
    // Plain text separates lines with a bare LF, and each LF becomes CR LF; "a\nb" turns into
    // "a\r\nb".
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

} // namespace lanora::ui
