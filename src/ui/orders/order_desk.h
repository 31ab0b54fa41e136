#pragma once

#include "ui/orders/order_confirmation.h"
#include "ui/orders/order_panel.h"
#include "ui/orders/queue_panel.h"

#include <QObject>
#include <QTabWidget>

#include <functional>

namespace lanora::desk {
class ServerRuntime;
}
namespace lanora::operators {
class TCashier;
}

namespace lanora::ui {

class MonitorModel;

// The cafeteria beside the monitoring view: the "Orders" and "Queue" tabs next to "Time",
// the confirmations of orders the PCs send and the offer of a freed PC to the queue. A PC
// whose orders change here shows its new cafeteria amount at once.
class OrderDesk : public QObject {
    Q_OBJECT
public:
    // tabs: the tabs beside the monitoring view; window: the main window the dialogs belong
    // to; cashier: the operator at the desk (none: all rights).
    OrderDesk(desk::ServerRuntime& runtime, QTabWidget& tabs, MonitorModel& model, QWidget& window,
              std::function<const operators::TCashier*()> cashier);

    // The monitoring view selected a PC (none: null).
    void showClient(const sessions::TVornClient* client);
    // The installed operator's rights: "Delete" of the order list, and the "Queue" tab that
    // the window flag "Queue" hides.
    void applyRights();

    void setPrompt(const OrderPrompt& prompt);

    OrderPanel& orderPanel() { return *orders_; }
    QueuePanel& queuePanel() { return *queue_; }
    OrderConfirmations& confirmations() { return *confirmations_; }

private:
    void ordersChanged(const QString& owner);

    desk::ServerRuntime& runtime_;
    QTabWidget& tabs_;
    MonitorModel& model_;
    std::function<const operators::TCashier*()> cashier_;
    OrderPanel* orders_;
    QueuePanel* queue_;
    OrderConfirmations* confirmations_;
};

} // namespace lanora::ui
