#pragma once

#include "desk/cafeteria.h"
#include "desk/orders.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>

#include <functional>

namespace lanora::ui {

// The "Orders" panel of the "Timers" page: the cafeteria lines booked on the selected timer,
// their total, and booking or deleting a line. It shows what the order book holds for the
// owner it is given; the page books through the timer desk, so that a line belongs to exactly
// one timer.
class TimerOrders : public QWidget {
    Q_OBJECT
public:
    // book: books quantity of item at unit price on the shown timer.
    using Book = std::function<void(const QString& item, int quantity, double unitPrice)>;
    TimerOrders(desk::OrderBook book, desk::CafeCatalogue catalogue,
                std::function<QString(double)> money, QWidget* parent = nullptr);

    // Shows the lines of that owner; an empty owner (no running timer selected) shows none
    // and books nothing.
    void showOwner(const QString& owner, Book book);
    const QString& owner() const { return owner_; }
    // The catalogue again (the editor may have changed it).
    void reloadItems();

    void Add();
    void Delete();

    QComboBox& itemBox() { return *item_; }
    QSpinBox& quantityBox() { return *quantity_; }
    QDoubleSpinBox& costBox() { return *cost_; }
    QTableWidget& lines() { return *lines_; }
    QLabel& totalLabel() { return *total_; }
    QPushButton& addButton() { return *add_; }
    QPushButton& deleteButton() { return *delete_; }

Q_SIGNALS:
    // A line was booked or deleted.
    void changed();

private:
    void itemChosen(int index);
    void refill();
    void reset();

    desk::OrderBook book_;
    desk::CafeCatalogue catalogue_;
    std::function<QString(double)> money_;
    QString owner_;
    Book booking_;
    QComboBox* item_;
    QSpinBox* quantity_;
    QDoubleSpinBox* cost_;
    QPushButton* add_;
    QPushButton* delete_;
    QTableWidget* lines_;
    QLabel* total_;
};

} // namespace lanora::ui
