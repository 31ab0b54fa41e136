/*
 * Shows the desk's unpaid café orders grouped by owner. refresh reads the owners from the order
 * book into an icon list. Selecting an owner shows that owner's lines and total and copies the
 * owner into the user box, ready for booking. Add books a desk order from the booking boxes
 * through desk::bookDeskOrder. DeleteLine, CancelOrder, Transfer and Payment act on the selected
 * line or owner and then call refresh, which rebuilds the lists and reselects the previous owner
 * if it is still listed. Order-book and catalogue calls run inside attempt, so their exceptions
 * end as error prompts. Rights are read through the cashier_ callback at the moment they are
 * checked.
 */
#include "ui/cafe/orders_page.h"

#include "desk/cafeteria.h"
#include "desk/journal.h"
#include "desk/server_runtime.h"
#include "desk/session_actions.h"
#include "lang/translation_table.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "sessions/vorn_client.h"
#include "settings/settings_store.h"
#include "ui/attempt.h"
#include "ui/cafe/cafe_editor.h"
#include "ui/dialog_payment.h"
#include "ui/pc_picker.h"
#include "ui/receipt_printer.h"
#include "ui/time_dialog_fields.h"
#include "ui/translate_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;
using operators::Right;

namespace {

const QString DeleteQuestion = QStringLiteral("Are you sure to delete selected items?");
const QString CancelQuestion = QStringLiteral("Are you sure to cancel selected order?");
const QString TransferCaption = QStringLiteral("Transfer This Order");

// A tile in the colour of the line's origin with its sign: a screen for a PC's order, a cup
// for the desk, a clock for a timer, a sheet for printing, a stick for a USB copy.
QPixmap ownerPicture(int type) {
    // Draws on a 48-pixel transparent square; the coordinates below are in that square's pixels.
    constexpr int Size = 48;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tile;
    switch (type) {
    case desk::ordertype::ClientOrder:
        tile = QColor(0x2f, 0x6f, 0xb5);
        break;
    case desk::ordertype::Timer:
        tile = QColor(0xc0, 0x7a, 0x12);
        break;
    case desk::ordertype::Print:
        tile = QColor(0x5d, 0x6b, 0x78);
        break;
    case desk::ordertype::UsbFile:
        tile = QColor(0x7a, 0x3f, 0xa8);
        break;
    // Desk orders and any type not named above get the cup tile.
    default:
        tile = QColor(0x2e, 0x8b, 0x57);
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    // The 2-pixel inset leaves a transparent border, so icons set side by side stay apart.
    p.drawRoundedRect(QRectF(2, 2, Size - 4, Size - 4), 8, 8);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (type) {
    case desk::ordertype::ClientOrder:
        p.drawRect(QRectF(11, 12, 26, 17));
        p.drawLine(QPointF(24, 29), QPointF(24, 35));
        p.drawLine(QPointF(17, 36), QPointF(31, 36));
        break;
    case desk::ordertype::Timer:
        p.drawEllipse(QPointF(24, 24), 13, 13);
        p.drawLine(QPointF(24, 24), QPointF(24, 15));
        p.drawLine(QPointF(24, 24), QPointF(31, 27));
        break;
    case desk::ordertype::Print:
        p.drawRect(QRectF(16, 10, 16, 10));
        p.drawRect(QRectF(10, 20, 28, 12));
        p.drawRect(QRectF(16, 28, 16, 10));
        break;
    case desk::ordertype::UsbFile:
        p.drawRect(QRectF(18, 18, 12, 20));
        p.drawRect(QRectF(20, 10, 8, 8));
        break;
    default: {
        QPainterPath cup;
        cup.moveTo(13, 16);
        cup.lineTo(31, 16);
        cup.lineTo(29, 36);
        cup.lineTo(15, 36);
        cup.closeSubpath();
        p.drawPath(cup);
        // Qt arc angles are in sixteenths of a degree: starting at -90° and sweeping 180° draws
        // the right half of a circle, which forms the cup's handle.
        p.drawArc(QRectF(28, 19, 10, 10), -90 * 16, 180 * 16);
        p.drawLine(QPointF(17, 10), QPointF(19, 13));
        p.drawLine(QPointF(23, 9), QPointF(25, 13));
        break;
    }
    }
    return pixmap;
}

} // namespace

// The picture is painted anew on every call; refresh calls this once per listed owner.
QIcon orderOwnerIcon(int type) {
    return QIcon(ownerPicture(type));
}

OrdersPage::OrdersPage(desk::ServerRuntime& runtime,
                       std::function<const operators::TCashier*()> cashier, QWidget* parent)
    : QWidget(parent), runtime_(runtime), cashier_(std::move(cashier)),
      prompt_(cafePromptBoxes(this)), owners_(new QListWidget(this)),
      details_(new QTreeWidget(this)), total_(new QLabel(this)), user_(new QComboBox(this)),
      item_(new QComboBox(this)), qty_(new QSpinBox(this)), cost_(new QLineEdit(this)),
      add_(new QPushButton(QStringLiteral("Add"), this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)),
      payment_(new QPushButton(QStringLiteral("Payment"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel Order"), this)),
      transfer_(new QPushButton(QStringLiteral("Transfer this order to a client"), this)),
      menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("tabOrders"));
    // Static movement keeps the icons from being dragged, and Adjust lays them out again when the
    // page is resized.
    owners_->setViewMode(QListView::IconMode);
    owners_->setIconSize(QSize(48, 48));
    owners_->setGridSize(QSize(110, 80));
    owners_->setResizeMode(QListView::Adjust);
    owners_->setMovement(QListView::Static);
    owners_->setWordWrap(true);
    owners_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The custom policy makes the list emit customContextMenuRequested, which the handler below
    // turns into the owner menu.
    owners_->setContextMenuPolicy(Qt::CustomContextMenu);

    details_->setRootIsDecorated(false);
    details_->setSelectionMode(QAbstractItemView::SingleSelection);
    details_->setHeaderLabels(
        {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Total"), QString()});
    // The hidden column holds each line's id, which DeleteLine reads to delete exactly that line.
    details_->setColumnHidden(IdColumn, true);
    for (int c : {QtyColumn, TotalColumn})
        details_->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    details_->header()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    details_->header()->setStretchLastSection(false);
    QFont bold = total_->font();
    bold.setBold(true);
    total_->setFont(bold);

    // The boxes are editable so the operator can type a walk-in customer or an item that is not
    // listed. With NoInsert, typed text is used by Add but never added to the lists.
    for (QComboBox* box : {user_, item_}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(160);
    }
    qty_->setRange(1, 9999);
    cost_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,9}([.,]\\d{0,2})?")), cost_));
    // The cost box starts at zero; itemChosen fills it from the catalogue price.
    cost_->setText(amountText(0));

    auto* booking = new QGridLayout;
    booking->addWidget(new QLabel(QStringLiteral("Enter User:"), this), 0, 0);
    booking->addWidget(user_, 0, 1, 1, 3);
    booking->addWidget(new QLabel(QStringLiteral("Select Item:"), this), 1, 0);
    booking->addWidget(item_, 1, 1, 1, 3);
    booking->addWidget(new QLabel(QStringLiteral("Qty:"), this), 2, 0);
    booking->addWidget(qty_, 2, 1);
    booking->addWidget(new QLabel(QStringLiteral("Cost:"), this), 2, 2);
    booking->addWidget(cost_, 2, 3);
    auto* lineButtons = new QHBoxLayout;
    lineButtons->addWidget(add_);
    lineButtons->addWidget(delete_);
    lineButtons->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(booking);
    right->addLayout(lineButtons);
    right->addWidget(details_, 1);
    right->addWidget(total_);
    auto* ownerButtons = new QHBoxLayout;
    ownerButtons->addWidget(payment_);
    ownerButtons->addWidget(cancel_);
    ownerButtons->addWidget(transfer_);
    ownerButtons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(owners_, 1);
    left->addLayout(ownerButtons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // Each action calls the same slot as its button, and applyRights copies each button's enabled
    // state onto its action.
    paymentAction_ = menu_->addAction(QStringLiteral("Payment"), this, &OrdersPage::Payment);
    cancelAction_ =
        menu_->addAction(QStringLiteral("Cancel Order"), this, &OrdersPage::CancelOrder);
    transferAction_ = menu_->addAction(QStringLiteral("Transfer this order to a client"), this,
                                       &OrdersPage::Transfer);

    connect(owners_, &QListWidget::itemSelectionChanged, this, &OrdersPage::ownerChanged);
    connect(owners_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu opens only over an icon while some owner is selected, and its actions work on
        // that selected owner.
        if (owners_->itemAt(at) && !selectedOwner().isEmpty())
            menu_->popup(owners_->viewport()->mapToGlobal(at));
    });
    connect(details_, &QTreeWidget::itemSelectionChanged, this,
            [this] { delete_->setEnabled(!details_->selectedItems().isEmpty()); });
    // activated fires only when the operator picks an entry, so typing in the box never overwrites
    // the cost.
    connect(item_, qOverload<int>(&QComboBox::activated), this, &OrdersPage::itemChosen);
    // Enter in the item box books the line, the same as pressing Add.
    connect(item_->lineEdit(), &QLineEdit::returnPressed, this, &OrdersPage::Add);
    connect(add_, &QPushButton::clicked, this, &OrdersPage::Add);
    connect(delete_, &QPushButton::clicked, this, &OrdersPage::DeleteLine);
    connect(payment_, &QPushButton::clicked, this, &OrdersPage::Payment);
    connect(cancel_, &QPushButton::clicked, this, &OrdersPage::CancelOrder);
    connect(transfer_, &QPushButton::clicked, this, &OrdersPage::Transfer);
    TranslateForm(this);
    TranslateForm(menu_);
    clearLines();
    // With nothing selected yet, this call disables the owner buttons and empties the user box.
    ownerChanged();
}

QString OrdersPage::money(double amount) const {
    return sessions::FormatMoney(amount, runtime_.hub().Currency());
}

bool OrdersPage::denied(Right right) const {
    // With no callback, or a callback that returns null, nothing is denied. An admin is never
    // denied.
    const operators::TCashier* cashier = cashier_ ? cashier_() : nullptr;
    return cashier && !cashier->Admin() && cashier->Denied(right);
}

// Payment treats a false result as a failed operation and stops there.
bool OrdersPage::attempt(const std::function<void()>& operation) {
    return ui::attempt(prompt_.error, operation);
}

void OrdersPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page opens on the owners as they are now, none of them chosen yet.
    {
        // The blocker keeps the cleared selection from running ownerChanged; refresh then runs it
        // once, with no owner kept.
        const QSignalBlocker quiet(owners_);
        owners_->clearSelection();
    }
    refresh();
}

void OrdersPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Emptying the lines on hide means that stale lines never show when the page opens again.
    clearLines();
}

void OrdersPage::refresh() {
    // The owner is read before the list is cleared, because clearing drops the selection.
    const QString keep = selectedOwner();
    fillChoices();
    {
        // Signals stay blocked while the icons are rebuilt, so ownerChanged does not run for each
        // cleared or added item.
        const QSignalBlocker quiet(owners_);
        owners_->clear();
        QList<desk::OrderOwner> owners;
        // If the query throws, owners stays empty and the page shows no owners.
        attempt([&] { owners = desk::orderBook(runtime_).UnpaidOwners(); });
        for (const desk::OrderOwner& o : owners) {
            auto* item = new QListWidgetItem(orderOwnerIcon(o.type), o.owner, owners_);
            item->setData(OwnerRole, o.owner);
            item->setData(TypeRole, o.type);
        }
    }
    selectOwner(keep);
    // This call is explicit because selectOwner may emit nothing (for example, once the kept owner
    // has paid and is gone). The buttons and lines still have to follow the new list.
    ownerChanged();
}

void OrdersPage::fillChoices() {
    // The boxes keep what is typed in them: the lists are only what they offer.
    const QString user = user_->currentText();
    const QString item = item_->currentText();
    user_->clear();
    // The user box offers the hosts of the known clients; the operator may still type any other
    // owner.
    const sessions::TVornClients& clients = runtime_.hub().VornClients();
    for (int i = 0; i < clients.Count(); ++i)
        user_->addItem(clients.GetItem(i)->Host());
    item_->clear();
    QList<desk::CafeItem> items;
    attempt([&] { items = desk::CafeCatalogue{runtime_.database()}.LoadCafeItems(); });
    for (const desk::CafeItem& i : items)
        item_->addItem(i.name, i.price);
    // clear() also empties the editable text, so the text read above is put back.
    user_->setEditText(user);
    item_->setEditText(item);
}

void OrdersPage::itemChosen(int index) {
    // An index of -1 means no entry, so the cost stays as it is.
    if (index >= 0)
        cost_->setText(amountText(item_->itemData(index).toDouble()));
}

QString OrdersPage::selectedOwner() const {
    const QList<QListWidgetItem*> selected = owners_->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->data(OwnerRole).toString();
}

void OrdersPage::selectOwner(const QString& owner) {
    owners_->clearSelection();
    // An empty owner only clears the selection. The loop stops at the first matching owner.
    for (int i = 0; !owner.isEmpty() && i < owners_->count(); ++i)
        if (owners_->item(i)->data(OwnerRole).toString() == owner) {
            // Both the current row and the selection are set, because selectedOwner reads the
            // selection.
            owners_->setCurrentRow(i);
            owners_->item(i)->setSelected(true);
            return;
        }
}

void OrdersPage::applyRights() {
    const bool selected = !selectedOwner().isEmpty();
    // Payment and transfer need only a selected owner; cancelling also needs the cashier's
    // CancelOrder right.
    payment_->setEnabled(selected);
    transfer_->setEnabled(selected);
    cancel_->setEnabled(selected && !denied(Right::CancelOrder));
    paymentAction_->setEnabled(payment_->isEnabled());
    transferAction_->setEnabled(transfer_->isEnabled());
    cancelAction_->setEnabled(cancel_->isEnabled());
}

void OrdersPage::ownerChanged() {
    const QString owner = selectedOwner();
    applyRights();
    // Putting the owner in the user box means Add books onto the selected owner; with no owner the
    // box is emptied.
    user_->setEditText(owner);
    showLines(owner);
}

void OrdersPage::clearLines() {
    details_->clear();
    delete_->setEnabled(false);
    total_->setText(tx("Total"));
}

void OrdersPage::showLines(const QString& owner) {
    clearLines();
    if (owner.isEmpty())
        return;
    QList<desk::OrderLine> lines;
    attempt([&] { lines = desk::orderBook(runtime_).OwnerOrders(owner); });
    // The total is the sum of the listed line totals: lines of 2.50 and 1.00 show as "Total:"
    // followed by the money text for 3.5. If the query fails, no lines are shown and the total is
    // zero.
    double sum = 0;
    for (const desk::OrderLine& line : lines) {
        auto* row = new QTreeWidgetItem({line.item, QString::number(line.quantity),
                                         money(line.total), QString::number(line.id)});
        row->setTextAlignment(QtyColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(TotalColumn, Qt::AlignRight | Qt::AlignVCenter);
        details_->addTopLevelItem(row);
        sum += line.total;
    }
    total_->setText(QStringLiteral("%1: %2").arg(tx("Total"), money(sum)));
}

void OrdersPage::Add() {
    desk::DeskOrder order;
    // The owner and item are the boxes' trimmed text, whether picked from the list or typed.
    order.owner = user_->currentText().trimmed();
    order.item = item_->currentText().trimmed();
    order.quantity = qty_->value();
    order.cost = amountOf(cost_->text());
    order.type = desk::ordertype::DeskOrder;
    std::optional<desk::BookedLine> booked;
    attempt([&] {
        booked =
            desk::bookDeskOrder(desk::orderBook(runtime_), desk::CafeCatalogue{runtime_.database()},
                                order, runtime_.settingsStore().server().Anonymous);
    });
    if (booked) {
        // After a booking, the quantity, cost and item are reset and focus goes back to the item
        // box, ready for the next line for the same owner.
        qty_->setValue(1);
        cost_->setText(amountText(0));
        item_->setEditText(QString());
        item_->setFocus();
    } else if (!order.item.isEmpty() && order.cost == 0) {
        // Neither a catalogue name nor a barcode, and no price to book free text at.
        item_->setEditText(QString());
        cost_->setText(amountText(0));
    }
    // refresh runs before selectOwner, so an owner created by this booking is already in the list
    // when it is selected.
    refresh();
    // The operator sees what was just booked, a new walk-in customer's included.
    if (booked)
        selectOwner(booked->owner);
}

void OrdersPage::DeleteLine() {
    const QList<QTreeWidgetItem*> selected = details_->selectedItems();
    if (selected.isEmpty() || !prompt_.ask(lang::Translate(DeleteQuestion)))
        return;
    // The id comes from the hidden column, so deleting does not depend on the visible item name or
    // total.
    const qint64 id = selected.front()->text(IdColumn).toLongLong();
    attempt([&] { desk::orderBook(runtime_).DeleteOrderLine(id); });
    refresh();
}

void OrdersPage::CancelOrder() {
    const QString owner = selectedOwner();
    // The right is checked again here, not only through the disabled controls, because this method
    // is public and can be called directly.
    if (owner.isEmpty() || denied(Right::CancelOrder) ||
        !prompt_.ask(lang::Translate(CancelQuestion)))
        return;
    attempt([&] { desk::orderBook(runtime_).CancelOwnerOrders(owner); });
    refresh();
}

void OrdersPage::Transfer() {
    const QString owner = selectedOwner();
    if (owner.isEmpty())
        return;
    // Passing nullptr gives the whole list of online clients; with none, the operator is told and
    // no picker opens.
    const QList<sessions::TVornClient*> online = desk::OnlineClients(runtime_, nullptr);
    if (online.isEmpty()) {
        prompt_.inform(lang::Translate(desk::notices::NoOnlineClients));
        return;
    }
    PcPicker picker(lang::Translate(TransferCaption), online, this);
    if (!prompt_.exec(picker))
        return;
    const sessions::TVornClient* to = picker.chosen();
    if (!to)
        return;
    // A member's or a named customer's session owns its orders by name, anyone else's by PC.
    const QString user = to->User();
    // For example, an empty user on host "PC07" makes "PC07" the new owner, while a member "anna"
    // takes the orders under "anna".
    const QString newOwner =
        user.isEmpty() || user == runtime_.settingsStore().server().Anonymous ? to->Host() : user;
    attempt([&] { desk::orderBook(runtime_).MoveOrders(owner, newOwner); });
    refresh();
}

void OrdersPage::Payment() {
    const QString owner = selectedOwner();
    if (owner.isEmpty())
        return;
    // The due amount and the unpaid lines are both read before the dialog opens, and the lines are
    // kept for the receipt. If either read fails, nothing is shown.
    const settings::ServerSettings& settings = runtime_.settingsStore().server();
    const desk::OrderBook book = desk::orderBook(runtime_);
    desk::OwnerPayment due;
    QList<desk::UnpaidOrder> lines;
    if (!attempt([&] {
            due = desk::ownerPaymentDue(book, owner, settings.VatValue);
            lines = book.UnpaidOrders(owner);
        }))
        return;

    const QDateTime now = platform::toQDateTime(runtime_.clock().now());
    PaymentSubject subject;
    subject.name = owner;
    subject.user = owner;
    // A café payment has no session, so the start and used time are "0" and the subject is not a
    // PC.
    subject.start = QStringLiteral("0");
    subject.used = QStringLiteral("0");
    subject.pc = false;
    desk::PaymentDue shown;
    shown.cost = due.cost;
    shown.vat = due.vat;
    // The whole cost is café cost, so the dialog shows it as cafeteria.
    shown.cafeteria = due.cost;
    PaymentOptions options;
    options.vatPercent = settings.VatValue;
    options.printReceipt = settings.AutoPrint;
    options.receiptAllowed = !denied(Right::PrintReceipt);
    // The dialog's date text is the clock's date, two spaces, then the hour and minute.
    options.today = platform::dateToStr(runtime_.clock().now()) + QStringLiteral("  ") +
                    now.toString(QStringLiteral("hh:mm"));
    PaymentDialog dialog(subject, shown, runtime_.hub().Currency(), options, this);
    if (!prompt_.exec(dialog))
        return;

    desk::OwnerPayment paid;
    if (!attempt([&] {
            // payOwnerOrders writes to the journal and the system log; the amount the dialog
            // collected is what gets paid.
            paid = desk::payOwnerOrders(book, runtime_.journal(), runtime_.systemLog(), owner,
                                        settings.VatValue, dialog.collected());
        })) {
        // After a failed payment the page is still refreshed, so it shows whatever the order book
        // now holds.
        refresh();
        return;
    }
    // The receipt follows the dialog's checkbox. The record uses the amounts actually paid, with
    // the owner standing as both user and host.
    if (dialog.printReceipt().isChecked()) {
        desk::TClientRecord record;
        record.Username = owner;
        record.Hostname = owner;
        record.Desc = QStringLiteral("%1: %2").arg(tx("Cafeteria Payment"), owner);
        record.StartAt = runtime_.clock().now();
        record.EndAt = record.StartAt;
        record.Cost = paid.cost;
        record.Collected = paid.collected;
        record.Vat = paid.vat;
        record.CafeCost = paid.cost;
        QString error;
        // A failed print only shows its error; the payment already stands.
        if (printReceipt(runtime_, record, lines, &error) == ReceiptPrint::Failed)
            prompt_.error(error);
    }
    refresh();
    // The details are emptied even when the owner is still listed after refresh.
    clearLines();
}

} // namespace lanora::ui
