/*
 * Lists a PC's installed programs by name with icons, with the host in the first status panel and
 * the row count in the second.
 */
#include "ui/remote/program_window.h"
#include "ui/remote/picture_reader.h"
#include "ui/remote/reply_format.h"

#include "lang/translation_table.h"

#include <QDialogButtonBox>
#include <QPixmap>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

ProgramWindow::ProgramWindow(const QString& host, QWidget* parent)
    : QDialog(parent), host_(host), list_(new ReplyList({tx("Name")})),
      status_(new ReplyStatus(2)) {
    makeReplyWindow(*this);
    setWindowTitle(tx("Installed Programs"));
    list_->setIconSize({24, 24});
    QDialogButtonBox* buttons = okButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    layout->addWidget(status_);
    status_->setPanel(0, host);
    resize(520, 480);
}

void ProgramWindow::showList(const QList<net::TAppListItem>& items) {
    list_->clear();
    // A program without an icon of its own shows the first icon the list got.
    QIcon first;
    for (const net::TAppListItem& item : items) {
        QIcon icon;
        // Only items with a non-zero Handle get their icon decoded; any other item, or one whose
        // picture fails to decode, falls back to first.
        if (item.Handle != 0) {
            const QImage picture = readPicture(item.Icon, LargestIcon);
            if (!picture.isNull())
                icon = QIcon(QPixmap::fromImage(picture));
        }
        // first becomes the first non-null icon. For example, icons (none, A, none) show as none,
        // A, A, because the first row comes before any icon has been seen.
        if (first.isNull())
            first = icon;
        list_->addRow({item.Path})->setIcon(0, icon.isNull() ? first : icon);
    }
    status_->setPanel(1, QString::number(list_->topLevelItemCount()));
    list_->fitColumns();
}

} // namespace lanora::ui
