/*
 * Lists the windows reported open on one PC and turns the operator's terminate actions into
 * signals. showList refills the list from net::TAppListItem records, decoding each icon through
 * readPicture. terminateSelected and terminateAll remove rows locally, then emit the handles or a
 * terminate-all request. showCount keeps the status panel equal to the row count.
 */
#include "ui/remote/application_window.h"
#include "ui/remote/picture_reader.h"
#include "ui/remote/reply_format.h"

#include "lang/translation_table.h"

#include <QDialogButtonBox>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

ApplicationWindow::ApplicationWindow(const QString& host, QWidget* parent)
    : QDialog(parent), host_(host),
      list_(new ReplyList({tx("Application"), tx("Title"), tx("Path"), QString()})),
      status_(new ReplyStatus(1)) {
    makeReplyWindow(*this);
    setWindowTitle(tx("Remote Applications") + QStringLiteral(": ") + host);
    list_->setColumnHidden(HandleColumn, true);
    list_->setIconSize({24, 24});
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens only over a row that is already selected; right-clicking elsewhere does
    // nothing.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        const QTreeWidgetItem* row = list_->itemAt(at);
        if (!row || !row->isSelected())
            return;
        QMenu menu;
        menu.addAction(tx("Terminate Selected"), this, &ApplicationWindow::terminateSelected);
        menu.exec(list_->viewport()->mapToGlobal(at));
    });

    auto* buttons = new QDialogButtonBox;
    QPushButton* selected =
        buttons->addButton(tx("Terminate Selected"), QDialogButtonBox::ActionRole);
    QPushButton* all = buttons->addButton(tx("Terminate All"), QDialogButtonBox::ActionRole);
    buttons->addButton(tx("Close"), QDialogButtonBox::RejectRole);
    connect(selected, &QPushButton::clicked, this, &ApplicationWindow::terminateSelected);
    connect(all, &QPushButton::clicked, this, &ApplicationWindow::terminateAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    layout->addWidget(status_);
    resize(720, 420);
}

void ApplicationWindow::showList(const QList<net::TAppListItem>& items) {
    list_->clear();
    for (const net::TAppListItem& item : items) {
        // Wide records carry an icon file, narrow ones a small bitmap; a row whose picture
        // does not decode stays empty but keeps its window's handle.
        const QImage icon = readPicture(item.Icon, LargestIcon);
        QTreeWidgetItem* row =
            icon.isNull() ? list_->addRow({{}, {}, {}, QString::number(item.Handle)})
                          : list_->addRow({fileNameOf(item.Path), item.Title, folderOf(item.Path),
                                           QString::number(item.Handle)});
        if (!icon.isNull())
            row->setIcon(0, QPixmap::fromImage(icon));
    }
    list_->fitColumns();
    showCount();
}

void ApplicationWindow::terminateSelected() {
    QList<quint32> handles;
    // Rows are walked from the last one up because taking a row shifts the indexes of the rows
    // after it. For example, with rows 0 and 2 selected, row 2 is taken first, then row 0, giving
    // the handles in that order.
    for (int i = list_->topLevelItemCount() - 1; i >= 0; --i) {
        if (!list_->topLevelItem(i)->isSelected())
            continue;
        QTreeWidgetItem* row = list_->takeTopLevelItem(i);
        // The handle is read back from the hidden column's text; text that is not a number yields
        // 0.
        handles << row->text(HandleColumn).toUInt();
        delete row;
    }
    // With nothing selected, no signal is sent and the count is left as it was.
    if (handles.isEmpty())
        return;
    Q_EMIT terminateRequested(handles);
    showCount();
}

void ApplicationWindow::terminateAll() {
    // The list is emptied right after the request, without waiting for any reply from the PC.
    Q_EMIT terminateAllRequested();
    list_->clear();
    showCount();
}

void ApplicationWindow::showCount() {
    status_->setPanel(0, QString::number(list_->topLevelItemCount()));
}

} // namespace lanora::ui
