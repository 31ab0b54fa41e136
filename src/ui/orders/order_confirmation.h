#pragma once

#include "desk/cafeteria_desk.h"
#include "net/payloads.h"

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// "Order Confirmation": an order a PC sent, line by line at the server's prices. It shows
// the order only; what "Confirm" and "Cancel" do is its opener's.
class OrderConfirmation : public QDialog {
    Q_OBJECT
public:
    OrderConfirmation(const desk::PendingOrder& order, const net::TCurrencyInfo& currency,
                      QWidget* parent = nullptr);

    int orderId() const { return id_; }
    QString header() const { return header_->text(); }
    QTreeWidget& lines() { return *lines_; }
    QString totalText() const { return total_->text(); }
    QPushButton& confirmButton() { return *confirm_; }
    QPushButton& cancelButton() { return *cancel_; }

private:
    int id_;
    QLabel* header_;
    QTreeWidget* lines_;
    QLabel* total_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};

// Opens a confirmation, with the order sound, for every order a PC sends while the window
// runs. Each order has its own dialog, so several arriving at once wait side by side, each
// a little lower and to the right of the one before. "Confirm" books the order through the
// cafeteria desk and "Cancel" drops it.
class OrderConfirmations : public QObject {
    Q_OBJECT
public:
    // window: where the dialogs open (25 pixels right of and below its top-left corner).
    OrderConfirmations(desk::ServerRuntime& runtime, QWidget& window);

    // The sound of an arriving order; by default the setting's.
    void setSound(std::function<void()> play) { sound_ = std::move(play); }

    void open(const desk::PendingOrder& order);
    // The dialogs still waiting for the operator.
    QList<OrderConfirmation*> waiting() const;

Q_SIGNALS:
    // The order was booked for its owner.
    void confirmed(const lanora::desk::PendingOrder& order);

private:
    void playOrderSound() const;

    desk::ServerRuntime& runtime_;
    QWidget& window_;
    std::function<void()> sound_;
};

} // namespace lanora::ui
