#include "ui/remote/thumbnail_window.h"
#include "ui/remote/picture_reader.h"
#include "ui/remote/reply_format.h"

#include "lang/translation_table.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

ThumbnailWindow::ThumbnailWindow(QWidget* parent) : QDialog(parent), list_(new QListWidget) {
    makeReplyWindow(*this);
    setWindowTitle(tx("Network ScreenShots"));
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(PictureSize);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setSortingEnabled(true);
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Q_EMIT enlargeRequested(item->text()); });

    auto* buttons = new QDialogButtonBox;
    QPushButton* refresh = buttons->addButton(tx("Refresh"), QDialogButtonBox::ActionRole);
    buttons->addButton(tx("Close"), QDialogButtonBox::RejectRole);
    connect(refresh, &QPushButton::clicked, this, [this] { Q_EMIT refreshRequested(mode_); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tx("Double click on a picture to enlarge")));
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(720, 520);
}

void ThumbnailWindow::showPicture(const QString& host, const QByteArray& bitmap) {
    const QImage picture = readPicture(bitmap);
    const QIcon icon = picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
    const QList<QListWidgetItem*> shown = list_->findItems(host, Qt::MatchExactly);
    if (!shown.isEmpty()) {
        shown.first()->setIcon(icon);
        return;
    }
    list_->addItem(new QListWidgetItem(icon, host));
}

} // namespace lanora::ui
