#pragma once

#include "desk/orders.h"
#include "operators/rights.h"
#include "ui/desk_commands.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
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

namespace lanora::ui {

// The "Orders" page: one icon per owner with unpaid orders (a PC, a member, a walk-in
// customer), the selected owner's lines with their total, booking at the desk, and what the
// operator does with an owner's orders: pay them, cancel them, give them to a PC's session.
class OrdersPage : public QWidget {
    Q_OBJECT
public:
    enum DetailColumn { ItemColumn, QtyColumn, TotalColumn, IdColumn };
    static constexpr int OwnerRole = Qt::UserRole;
    static constexpr int TypeRole = Qt::UserRole + 1;

    // cashier: the operator at the desk, whose rights enable the controls (none: all).
    OrdersPage(desk::ServerRuntime& runtime, std::function<const operators::TCashier*()> cashier,
               QWidget* parent = nullptr);

    void setPrompt(DeskPrompt prompt) { prompt_ = std::move(prompt); }

    // The owners and the boxes' choices again, staying on the selected owner while it
    // still owes.
    void refresh();
    // The operator's rights, again: after another operator logs in.
    void applyRights();
    QString selectedOwner() const;
    void selectOwner(const QString& owner);

    // The page's commands.
    void Add();
    void DeleteLine();
    void CancelOrder();
    void Transfer();
    void Payment();

    QListWidget& owners() { return *owners_; }
    QTreeWidget& details() { return *details_; }
    QLabel& totalLabel() { return *total_; }
    QComboBox& userBox() { return *user_; }
    QComboBox& itemBox() { return *item_; }
    QSpinBox& qtyBox() { return *qty_; }
    QLineEdit& costBox() { return *cost_; }
    QPushButton& addButton() { return *add_; }
    QPushButton& deleteButton() { return *delete_; }
    QPushButton& paymentButton() { return *payment_; }
    QPushButton& cancelButton() { return *cancel_; }
    QPushButton& transferButton() { return *transfer_; }
    // The owner icons' right-click menu: "Payment", "Cancel Order", "Transfer ...".
    QMenu& ownerMenu() { return *menu_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ownerChanged();
    void showLines(const QString& owner);
    void clearLines();
    void fillChoices();
    void itemChosen(int index);
    bool attempt(const std::function<void()>& operation);
    QString money(double amount) const;
    bool denied(operators::Right right) const;

    desk::ServerRuntime& runtime_;
    std::function<const operators::TCashier*()> cashier_;
    DeskPrompt prompt_;
    QListWidget* owners_;
    QTreeWidget* details_;
    QLabel* total_;
    QComboBox* user_;
    QComboBox* item_;
    QSpinBox* qty_;
    QLineEdit* cost_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* payment_;
    QPushButton* cancel_;
    QPushButton* transfer_;
    QMenu* menu_;
    QAction* paymentAction_;
    QAction* cancelAction_;
    QAction* transferAction_;
};

// The picture of an owner's icon, by the type of its first line.
QIcon orderOwnerIcon(int type);

} // namespace lanora::ui
