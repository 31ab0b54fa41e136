#pragma once

#include "ui/orders/order_prompt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

namespace lanora::desk {
class ServerRuntime;
}
namespace lanora::operators {
class TCashier;
}
namespace lanora::sessions {
class TVornClient;
}

namespace lanora::ui {

// The "Orders" tab beside the monitoring view: the unpaid lines of the selected PC's owner,
// and the items the operator books for it there.
class OrderPanel : public QWidget {
    Q_OBJECT
public:
    // cashier: the operator at the desk, whose rights show "Delete" (none: all).
    OrderPanel(desk::ServerRuntime& runtime, std::function<const operators::TCashier*()> cashier,
               QWidget* parent = nullptr);

    void setPrompt(OrderPrompt prompt) { prompt_ = std::move(prompt); }

    // Whose lines a PC's orders are here: a member's user name, else the PC's host name.
    static QString ownerOf(const sessions::TVornClient& client);

    // The monitoring view selected a PC (none: the owner box is emptied).
    void showClient(const sessions::TVornClient* client);
    // The lines of whatever "Enter User:" holds, again.
    void refresh();
    // "Delete" goes with the right to cancel orders.
    void applyRights();

    // The panel's commands.
    void Add();
    void Delete();

    QString owner() const { return owner_->currentText().trimmed(); }
    QComboBox& ownerBox() { return *owner_; }
    QComboBox& itemBox() { return *item_; }
    QSpinBox& quantity() { return *quantity_; }
    QDoubleSpinBox& cost() { return *cost_; }
    QPushButton& addButton() { return *add_; }
    QPushButton& deleteButton() { return *delete_; }
    QTreeWidget& lines() { return *lines_; }
    QString totalText() const { return total_->text(); }

Q_SIGNALS:
    // The owner's unpaid lines changed here: its PC's cafeteria amount is new.
    void ordersChanged(const QString& owner);

private:
    void showOwner(const QString& owner);
    void itemChosen(int index);
    void resetEntry();

    desk::ServerRuntime& runtime_;
    std::function<const operators::TCashier*()> cashier_;
    OrderPrompt prompt_;
    QString selectedOwner_; // the owner of the PC the view selected; empty: none
    QComboBox* owner_;
    QComboBox* item_;
    QSpinBox* quantity_;
    QDoubleSpinBox* cost_;
    QPushButton* add_;
    QPushButton* delete_;
    QTreeWidget* lines_;
    QLabel* total_;
};

} // namespace lanora::ui
