#include "ui/remote/reply_format.h"

#include "lang/translation_table.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QWidget>

namespace lanora::ui {

QString thousands(qint64 n) {
    return n == 0 ? QString() : QLocale().toString(n);
}

void placeBeside(QWidget& window, const QWidget* mainWindow, int offset) {
    if (mainWindow)
        window.move(mainWindow->frameGeometry().topLeft() + QPoint(offset, offset));
}

QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void makeReplyWindow(QWidget& widget) {
    widget.setWindowFlag(Qt::Window);
    widget.setAttribute(Qt::WA_DeleteOnClose);
}

QDialogButtonBox* okButtons(QWidget& window) {
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(lang::tx("OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QWidget::close);
    return buttons;
}

} // namespace lanora::ui
