/*
 * Lets the operator enter and delete cafeteria orders for one owner and lists that owner's order
 * lines with their total. The owner box drives the list: every change of its text rebuilds the
 * list from the order book, and showClient fills the box from the PC picked in the monitoring
 * view. Add books a line through bookDeskOrder, and Delete removes the selected lines by their
 * stored ids. Both then emit ordersChanged and return the panel to the PC selected in the
 * monitoring view when there is one.
 */
#include "ui/orders/order_panel.h"

#include "db/db_error.h"
#include "desk/cafeteria.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "operators/cashier.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "sessions/vorn_client.h"
#include "ui/orders/listing_combo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>

namespace lanora::ui {

namespace {

using lang::tx;

enum Column { ItemColumn, QuantityColumn, CostColumn, ColumnCount };

// Each list row keeps its order line's id under this role, so Delete can remove lines without
// matching text.
constexpr int IdRole = Qt::UserRole;

} // namespace

OrderPanel::OrderPanel(desk::ServerRuntime& runtime,
                       std::function<const operators::TCashier*()> cashier, QWidget* parent)
    : QWidget(parent), runtime_(runtime), cashier_(std::move(cashier)),
      prompt_(orderPromptBoxes(this)),
      owner_(new ListingCombo([&runtime] { return hostNames(runtime); }, this)),
      item_(new ListingCombo([&runtime] { return catalogueNames(runtime); }, this)),
      quantity_(new QSpinBox(this)), cost_(new QDoubleSpinBox(this)),
      add_(new QPushButton(tx("Add"), this)), delete_(new QPushButton(tx("Delete"), this)),
      lines_(new QTreeWidget(this)), total_(new QLabel(this)) {
    owner_->setEditable(true);
    item_->setEditable(true);
    quantity_->setRange(0, 999);
    quantity_->setValue(1);
    cost_->setRange(0, 999999);
    cost_->setDecimals(2);
    auto* form = new QFormLayout(this);
    form->addRow(tx("Enter User:"), owner_);
    form->addRow(tx("Select Item:"), item_);
    form->addRow(tx("Quantity:"), quantity_);
    form->addRow(tx("Cost:"), cost_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    form->addRow(buttons);
    lines_->setColumnCount(ColumnCount);
    lines_->setHeaderLabels({tx("Item"), tx("Qty"), tx("Cost")});
    lines_->setRootIsDecorated(false);
    lines_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lines_->header()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    lines_->header()->setSectionResizeMode(QuantityColumn, QHeaderView::ResizeToContents);
    lines_->header()->setSectionResizeMode(CostColumn, QHeaderView::ResizeToContents);
    lines_->header()->setStretchLastSection(false);
    form->addRow(lines_);
    QFont bold = total_->font();
    bold.setBold(true);
    total_->setFont(bold);
    total_->setAlignment(Qt::AlignRight);
    form->addRow(total_);

    connect(owner_, &QComboBox::currentTextChanged, this, [this] { refresh(); });
    // Picking an item from the list fills in its catalogue price. Typing a name does not, so
    // pressing Enter in the item box adds with the cost as it stands.
    connect(item_, &QComboBox::activated, this, &OrderPanel::itemChosen);
    connect(item_->lineEdit(), &QLineEdit::returnPressed, this, &OrderPanel::Add);
    connect(add_, &QPushButton::clicked, this, &OrderPanel::Add);
    connect(delete_, &QPushButton::clicked, this, &OrderPanel::Delete);
    connect(lines_, &QTreeWidget::itemSelectionChanged, this,
            [this] { delete_->setEnabled(!lines_->selectedItems().isEmpty()); });
    // This first refresh puts the total label and the Delete button in a known state.
    refresh();
    applyRights();
}

QString OrderPanel::ownerOf(const sessions::TVornClient& client) {
    // Member accounts own orders by user name; every other account type owns them by host name.
    return client.AccountType() == net::atMember ? client.User() : client.Host();
}

void OrderPanel::showClient(const sessions::TVornClient* client) {
    selectedOwner_ = client ? ownerOf(*client) : QString();
    showOwner(selectedOwner_);
}

void OrderPanel::showOwner(const QString& owner) {
    // Setting the same text emits no change, so the list is rebuilt directly.
    if (owner_->currentText() == owner)
        refresh();
    else
        owner_->setEditText(owner); // refreshes through the text's change
}

void OrderPanel::refresh() {
    lines_->clear();
    const desk::OrderBook book = desk::orderBook(runtime_);
    const QString who = owner();
    double total = 0;
    QList<desk::OrderLine> lines;
    try {
        if (!who.isEmpty())
            lines = book.OwnerOrders(who);
    } catch (const db::DbError& e) {
        // Choosing a PC while the database is away shows no lines; the status bar says why.
        if (!e.lostConnection)
            throw;
        total_->setText(tx(e.message.toUtf8().constData()));
        delete_->setEnabled(false);
        return;
    }
    for (const desk::OrderLine& line : lines) {
        auto* row = new QTreeWidgetItem(lines_);
        row->setText(ItemColumn, line.item);
        row->setText(QuantityColumn, QString::number(line.quantity));
        row->setText(CostColumn, sessions::FormatMoney(line.total, runtime_.hub().Currency()));
        row->setTextAlignment(QuantityColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(CostColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setData(ItemColumn, IdRole, line.id);
        total += line.total;
    }
    total_->setText(QStringLiteral("%1: %2").arg(
        tx("Total"), sessions::FormatMoney(total, runtime_.hub().Currency())));
    // Rebuilding clears the selection, so Delete stays disabled until a row is selected again.
    delete_->setEnabled(false);
}

void OrderPanel::applyRights() {
    const operators::TCashier* cashier = cashier_ ? cashier_() : nullptr;
    // Delete is shown when there is no cashier, for an admin, or when CancelOrder is not denied.
    delete_->setVisible(!cashier || cashier->Admin() ||
                        !cashier->Denied(operators::Right::CancelOrder));
}

void OrderPanel::itemChosen(int index) {
    const std::optional<desk::CafeItem> item =
        desk::CafeCatalogue{runtime_.database()}.find(item_->itemText(index));
    // An item name that is not in the catalogue sets the cost to 0.
    cost_->setValue(item ? item->price : 0);
}

void OrderPanel::resetEntry() {
    item_->setEditText(QString());
    quantity_->setValue(1);
    cost_->setValue(0);
    item_->setFocus();
}

void OrderPanel::Add() {
    const QString who = owner();
    const QString item = item_->currentText().trimmed();
    // Here an order always has someone to go to: no walk-in name is made up.
    if (who.isEmpty() || item.isEmpty())
        return;
    desk::DeskOrder order;
    order.owner = who;
    order.item = item;
    order.quantity = quantity_->value();
    order.cost = cost_->value();
    order.type = desk::ordertype::ClientOrder;
    const std::optional<desk::BookedLine> booked =
        desk::bookDeskOrder(desk::orderBook(runtime_), desk::CafeCatalogue{runtime_.database()},
                            order, runtime_.settingsStore().server().Anonymous);
    if (!booked) {
        // An unknown item without a cost books nothing and leaves nothing behind.
        item_->setEditText(QString());
        cost_->setValue(0);
        return;
    }
    resetEntry();
    Q_EMIT ordersChanged(who);
    // After a booking the panel returns to the PC chosen in the monitoring view, even if another
    // owner was typed. Without a chosen PC it just rebuilds.
    if (!selectedOwner_.isEmpty())
        showOwner(selectedOwner_);
    else
        refresh();
}

void OrderPanel::Delete() {
    const QList<QTreeWidgetItem*> chosen = lines_->selectedItems();
    if (chosen.isEmpty() || !prompt_.ask(tx("Are you sure to delete selected items?")))
        return;
    // The owner is read before deleting so the signal names the owner whose lines were removed.
    const QString who = owner();
    const desk::OrderBook book = desk::orderBook(runtime_);
    for (const QTreeWidgetItem* row : chosen)
        book.DeleteOrderLine(row->data(ItemColumn, IdRole).toLongLong());
    Q_EMIT ordersChanged(who);
    if (!selectedOwner_.isEmpty())
        showOwner(selectedOwner_);
    else
        refresh();
}

} // namespace lanora::ui
