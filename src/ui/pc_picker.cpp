/*
 * Two small modal pickers: PcPicker lists the given clients by host, IP and version in the order
 * given and maps the selected row back to its client, and StartTimePicker edits a date and time to
 * the second. Both end with the shared translated OK and Cancel buttons.
 */
#include "ui/pc_picker.h"

#include "lang/translation_table.h"
#include "sessions/vorn_client.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

// The buttons are parented to the dialog and wired to accept and reject, so callers only add them
// to a layout.
QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(tx("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tx("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

PcPicker::PcPicker(const QString& caption, const QList<sessions::TVornClient*>& clients,
                   QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)), clients_(clients) {
    setWindowTitle(caption);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({tx("Host"), tx("IP"), tx("Version")});
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added in the order of clients_, which is what lets chosen() map a row index
    // straight back to a client.
    for (sessions::TVornClient* c : clients_)
        list_->addTopLevelItem(new QTreeWidgetItem({c->Host(), c->Ip(), c->Version()}));
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tx("Please select Client below:"), this));
    layout->addWidget(list_);
    layout->addWidget(okCancel(this));
    // A double click accepts at once, with that row already selected.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(360, 300);
}

sessions::TVornClient* PcPicker::chosen() const {
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = list_->indexOfTopLevelItem(items.front());
    // The bounds check returns none rather than reading past the list.
    return row >= 0 && row < clients_.size() ? clients_.at(row) : nullptr;
}

void PcPicker::choose(int row) {
    list_->clearSelection();
    // A row out of range clears the selection and selects nothing.
    if (QTreeWidgetItem* item = list_->topLevelItem(row))
        item->setSelected(true);
}

StartTimePicker::StartTimePicker(const QDateTime& start, QWidget* parent)
    : QDialog(parent), edit_(new QDateTimeEdit(start, this)) {
    setWindowTitle(tx("Change Start Time"));
    edit_->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    edit_->setCalendarPopup(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(okCancel(this));
}

} // namespace lanora::ui
