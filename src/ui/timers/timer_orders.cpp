/*
 * Builds the order panel for one owner. showOwner() stores the owner and a booking callback, and
 * it enables the inputs only while a callback is held. refill() rebuilds the table from the order
 * book, keeping each line's id for Delete(). Add() settles the item name and price against the
 * catalogue and hands them to the callback, then clears the form, refills the table and emits
 * changed(). Delete() removes a line straight from the order book, but only while a callback is
 * held.
 */
#include "ui/timers/timer_orders.h"

#include "lang/translation_table.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

namespace {

// Most of one item booked on one line.
constexpr int MaxQuantity = 1000;

// The order matches the header labels set in the constructor.
enum Column { ItemColumn, QuantityColumn, TotalColumn };

} // namespace

TimerOrders::TimerOrders(desk::OrderBook book, desk::CafeCatalogue catalogue,
                         std::function<QString(double)> money, QWidget* parent)
    : QWidget(parent), book_(std::move(book)), catalogue_(catalogue), money_(std::move(money)),
      item_(new QComboBox(this)), quantity_(new QSpinBox(this)), cost_(new QDoubleSpinBox(this)),
      add_(new QPushButton(QStringLiteral("Add"), this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)), lines_(new QTableWidget(this)),
      total_(new QLabel(this)) {
    setObjectName(QStringLiteral("timerOrders"));
    // Typed text finds an item by name or barcode, as on the other order pages.
    item_->setEditable(true);
    // Typed text stays search text and is never added to the list as a new item.
    item_->setInsertPolicy(QComboBox::NoInsert);
    quantity_->setRange(1, MaxQuantity);
    cost_->setRange(0, 1e6);
    cost_->setDecimals(2);
    lines_->setColumnCount(3);
    lines_->setHorizontalHeaderLabels(
        {QStringLiteral("Item"), QStringLiteral("Quantity"), QStringLiteral("Total")});
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines_->setSelectionMode(QAbstractItemView::SingleSelection);
    lines_->verticalHeader()->hide();
    lines_->horizontalHeader()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    QFont bold = total_->font();
    bold.setBold(true);
    total_->setFont(bold);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Select Item:"), item_);
    form->addRow(QStringLiteral("Quantity:"), quantity_);
    form->addRow(QStringLiteral("Cost:"), cost_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(lines_, 1);
    layout->addWidget(total_);

    connect(item_, &QComboBox::activated, this, &TimerOrders::itemChosen);
    connect(add_, &QPushButton::clicked, this, &TimerOrders::Add);
    connect(delete_, &QPushButton::clicked, this, &TimerOrders::Delete);
    // The panel starts with no owner: the inputs are disabled and the total label reads only
    // "Total".
    reloadItems();
    showOwner({}, {});
}

void TimerOrders::reloadItems() {
    // clear() also wipes the edit text, so what the operator had typed is saved here and put back
    // after the reload.
    const QString typed = item_->currentText();
    item_->clear();
    for (const desk::CafeItem& item : catalogue_.LoadCafeItems())
        item_->addItem(item.name, item.price);
    // Without this, adding the first item would select it and show its name as though it had been
    // chosen.
    item_->setCurrentIndex(-1);
    item_->setEditText(typed);
}

// activated fires only on the user's choice; an index of -1 changes nothing.
void TimerOrders::itemChosen(int index) {
    if (index >= 0)
        cost_->setValue(item_->itemData(index).toDouble());
}

void TimerOrders::showOwner(const QString& owner, Book book) {
    owner_ = owner;
    // An empty owner drops the callback, so nothing can be booked even if one was passed. The bool
    // test below is true only when the callback holds a target.
    booking_ = owner.isEmpty() ? Book{} : std::move(book);
    const bool open = bool(booking_);
    for (QWidget* w : std::initializer_list<QWidget*>{item_, quantity_, cost_, add_, delete_})
        w->setEnabled(open);
    refill();
}

void TimerOrders::refill() {
    lines_->setRowCount(0);
    const QList<desk::OrderLine> rows =
        owner_.isEmpty() ? QList<desk::OrderLine>{} : book_.OwnerOrders(owner_);
    for (const desk::OrderLine& line : rows) {
        const int row = lines_->rowCount();
        lines_->insertRow(row);
        auto* item = new QTableWidgetItem(line.item);
        // The line's id is kept on the item cell for Delete() to read back.
        item->setData(Qt::UserRole, line.id);
        lines_->setItem(row, ItemColumn, item);
        auto* quantity = new QTableWidgetItem(QString::number(line.quantity));
        quantity->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines_->setItem(row, QuantityColumn, quantity);
        auto* total = new QTableWidgetItem(money_(line.total));
        total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines_->setItem(row, TotalColumn, total);
    }
    const QString total = tx("Total");
    // The sum shown is the book's unpaid total for the owner, not a sum of the table cells.
    total_->setText(owner_.isEmpty()
                        ? total
                        : QStringLiteral("%1: %2").arg(total, money_(book_.UnpaidTotal(owner_))));
}

void TimerOrders::reset() {
    item_->setCurrentIndex(-1);
    item_->setEditText({});
    quantity_->setValue(1);
    cost_->setValue(0);
}

void TimerOrders::Add() {
    QString item = item_->currentText().trimmed();
    const int quantity = quantity_->value();
    double cost = cost_->value();
    if (!booking_ || item.isEmpty() || quantity <= 0)
        return;
    // A catalogue item is booked under its own name; without a cost typed, at its price.
    if (const auto known = catalogue_.findNameOrBarcode(item)) {
        item = known->name;
        if (cost <= 0)
            cost = known->price;
    } else if (cost <= 0) {
        return; // free text needs its price
    }
    booking_(item, quantity, cost);
    // The form is cleared before the refill, so the next line starts from quantity 1 and cost 0.
    reset();
    refill();
    Q_EMIT changed();
}

void TimerOrders::Delete() {
    const int row = lines_->currentRow();
    if (!booking_ || row < 0)
        return;
    // The id stored by refill() on the item cell identifies the line in the book.
    book_.DeleteOrderLine(lines_->item(row, ItemColumn)->data(Qt::UserRole).toLongLong());
    refill();
    Q_EMIT changed();
}

} // namespace lanora::ui
