#include "ui/remote/wakeup_clients_dialog.h"

#include "ui/remote/dialog_buttons.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace lanora::ui {

WakeupClientsDialog::WakeupClientsDialog(const desk::WakeUp& wakeUp, QWidget* parent)
    : QDialog(parent), wakeUp_(wakeUp), list_(new QTreeWidget(this)),
      delete_(new QPushButton(lang::tx("Delete"), this)) {
    setWindowTitle(lang::tx("Wakeup Clients"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({lang::tx("Host"), lang::tx("MAC Address")});
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const desk::WakeUp::Known& pc : wakeUp_.sleeping())
        list_->addTopLevelItem(new QTreeWidgetItem({pc.host, pc.mac}));
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    delete_->setVisible(list_->topLevelItemCount() > 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(lang::tx("Please select Client below:"), this));
    layout->addWidget(list_);
    QDialogButtonBox* buttons = remoteDialogButtons(this);
    buttons->addButton(delete_, QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(delete_, &QPushButton::clicked, this, &WakeupClientsDialog::deleteSelected);
    resize(380, 300);
}

void WakeupClientsDialog::choose(int row) {
    list_->clearSelection();
    if (QTreeWidgetItem* item = list_->topLevelItem(row))
        item->setSelected(true);
}

std::optional<desk::WakeUp::Known> WakeupClientsDialog::chosen() const {
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    return desk::WakeUp::Known{items.front()->text(0), items.front()->text(1)};
}

void WakeupClientsDialog::deleteSelected() {
    const auto pc = chosen();
    if (!pc)
        return;
    wakeUp_.forget(pc->mac);
    delete list_->selectedItems().front();
    delete_->setVisible(list_->topLevelItemCount() > 0);
}

} // namespace lanora::ui
