/*
 * Shows each order a PC sends in its own non-modal dialog and turns the operator's answer into a
 * call on the cafeteria desk. OrderConfirmations handles the desk's orderWaiting signal: it opens
 * an OrderConfirmation parented to the main window, cascades it below the dialogs still open and
 * plays the order sound. Accepting confirms the order by id and emits confirmed only when the desk
 * returns a booked order. Rejecting drops it. waiting() counts the window's direct
 * OrderConfirmation children.
 */
#include "ui/orders/order_confirmation.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

enum Column { ItemColumn, QuantityColumn, PriceColumn, TotalColumn, ColumnCount };

// How far each further waiting order opens from the one before.
constexpr int CascadeStep = 25;

} // namespace

OrderConfirmation::OrderConfirmation(const desk::PendingOrder& order,
                                     const net::TCurrencyInfo& currency, QWidget* parent)
    : QDialog(parent), id_(order.id), header_(new QLabel(order.owner, this)),
      lines_(new QTreeWidget(this)), total_(new QLabel(this)),
      confirm_(new QPushButton(tx("Confirm"), this)), cancel_(new QPushButton(tx("Cancel"), this)) {
    setWindowTitle(tx("Order Confirmation"));
    QFont bold = header_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    header_->setFont(bold);
    header_->setAlignment(Qt::AlignCenter);
    lines_->setColumnCount(ColumnCount);
    lines_->setHeaderLabels({tx("Item"), tx("Qty"), tx("Unit Price"), tx("Total")});
    lines_->setRootIsDecorated(false);
    lines_->setSelectionMode(QAbstractItemView::NoSelection);
    lines_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lines_->header()->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    lines_->header()->setStretchLastSection(false);
    for (const desk::ClientOrderLine& line : order.lines) {
        auto* row = new QTreeWidgetItem(lines_);
        row->setText(ItemColumn, line.item);
        row->setText(QuantityColumn, QString::number(line.quantity));
        // The unit price is derived from the line total, so a line of 3 costing 7.50 shows 2.50
        // each.
        row->setText(PriceColumn, sessions::FormatMoney(line.total / line.quantity, currency));
        row->setText(TotalColumn, sessions::FormatMoney(line.total, currency));
        for (int c : {QuantityColumn, PriceColumn, TotalColumn})
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    total_->setText(
        QStringLiteral("%1: %2").arg(tx("Total"), sessions::FormatMoney(order.total(), currency)));
    QFont totalFont = total_->font();
    totalFont.setBold(true);
    total_->setFont(totalFont);
    total_->setAlignment(Qt::AlignRight);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(confirm_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    confirm_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);
    layout->addWidget(lines_, 1);
    layout->addWidget(total_);
    layout->addWidget(buttons);
    resize(420, 300);
}

OrderConfirmations::OrderConfirmations(desk::ServerRuntime& runtime, QWidget& window)
    : QObject(&window), runtime_(runtime), window_(window), sound_([this] { playOrderSound(); }) {
    connect(&runtime_.cafe(), &desk::CafeDesk::orderWaiting, this, &OrderConfirmations::open);
}

QList<OrderConfirmation*> OrderConfirmations::waiting() const {
    return window_.findChildren<OrderConfirmation*>(Qt::FindDirectChildrenOnly);
}

void OrderConfirmations::open(const desk::PendingOrder& order) {
    // The count is taken before the new dialog exists, because it becomes a child of the window
    // too. The first order opens 25 pixels right of and below the window's corner, the next at 50,
    // and so on.
    const int before = int(waiting().size());
    auto* dialog = new OrderConfirmation(order, runtime_.hub().Currency(), &window_);
    // Closing deletes the dialog, which removes it from waiting() and so from the cascade count.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->move(window_.geometry().topLeft() + QPoint(CascadeStep, CascadeStep) * (1 + before));
    // The lambdas keep only the id, so the desk is asked about the order's state at the moment the
    // operator answers.
    const int id = order.id;
    connect(dialog, &QDialog::accepted, this, [this, id] {
        // lanora-ctl may have confirmed or dropped it meanwhile: then there is nothing to book.
        if (const std::optional<desk::PendingOrder> booked = runtime_.cafe().confirm(id))
            Q_EMIT confirmed(*booked);
    });
    // Cancel, Escape or closing the window all reject the dialog, and each drops the order at the
    // desk.
    connect(dialog, &QDialog::rejected, this, [this, id] { runtime_.cafe().drop(id); });
    dialog->show();
    sound_();
}

// The program is built without Qt Multimedia, so the order sound is the system's bell
// whatever `OrderSound` names; the setting stays for a build that can play files.
void OrderConfirmations::playOrderSound() const {
    QApplication::beep();
}

} // namespace lanora::ui
