/*
 * Puts the cafeteria's order and queue panels into the tabs beside the monitoring view and links
 * them to the confirmation dialogs and the cafeteria desk. Changes from the order panel and
 * confirmed orders both end in ordersChanged. That method finds the affected client and tells the
 * monitor model to redraw its row.
 */
#include "ui/orders/order_desk.h"

#include "desk/cafeteria_desk.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "operators/cashier.h"
#include "server/vorn_class.h"
#include "sessions/vorn_clients.h"
#include "ui/monitor_model.h"

namespace lanora::ui {

OrderDesk::OrderDesk(desk::ServerRuntime& runtime, QTabWidget& tabs, MonitorModel& model,
                     QWidget& window, std::function<const operators::TCashier*()> cashier)
    : QObject(&tabs), runtime_(runtime), tabs_(tabs), model_(model), cashier_(cashier),
      orders_(new OrderPanel(runtime, cashier, &tabs)), queue_(new QueuePanel(runtime, &tabs)),
      confirmations_(new OrderConfirmations(runtime, window)) {
    tabs_.addTab(orders_, lang::tx("Orders"));
    tabs_.addTab(queue_, lang::tx("Queue"));
    connect(orders_, &OrderPanel::ordersChanged, this, &OrderDesk::ordersChanged);
    connect(confirmations_, &OrderConfirmations::confirmed, this,
            [this](const desk::PendingOrder& order) {
                // A confirmed order may belong to the owner shown in the panel, so the panel's
                // list is rebuilt as well.
                ordersChanged(order.host);
                orders_->refresh();
            });
    // The offer waits until the payment that freed the PC has finished.
    connect(&runtime_.cafe(), &desk::CafeDesk::queueOffered, queue_, &QueuePanel::offer,
            Qt::QueuedConnection);
}

void OrderDesk::showClient(const sessions::TVornClient* client) {
    orders_->showClient(client);
}

void OrderDesk::applyRights() {
    orders_->applyRights();
    const operators::TCashier* cashier = cashier_ ? cashier_() : nullptr;
    // The Queue tab is hidden only for a non-admin cashier whose Queue window flag is set. With no
    // cashier it stays visible.
    const bool hidden = cashier && !cashier->Admin() && cashier->Hidden(operators::Window::Queue);
    tabs_.setTabVisible(tabs_.indexOf(queue_), !hidden);
}

void OrderDesk::setPrompt(const OrderPrompt& prompt) {
    orders_->setPrompt(prompt);
    queue_->setPrompt(prompt);
}

// The PC the owner stands for (by host, else by session user) has its amount refreshed by the
// order book already; its row must show it.
void OrderDesk::ordersChanged(const QString& owner) {
    const sessions::TVornClients& clients = runtime_.hub().VornClients();
    // The lookup tries the owner as a host first and as a user second. An owner that matches
    // neither changes no row.
    sessions::TVornClient* client = clients.GetFromHost(owner);
    if (!client)
        client = clients.GetFromUser(owner);
    if (client)
        model_.clientUpdated(client, true);
}

} // namespace lanora::ui
