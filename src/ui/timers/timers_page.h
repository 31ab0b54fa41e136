#pragma once

#include "timers/orvel_timer.h"
#include "ui/timers/timer_expired_window.h"
#include "ui/timers/timer_orders.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>

#include <array>
#include <functional>

class QDialog;

namespace lanora::desk {
class ServerRuntime;
}

namespace lanora::ui {

// How the timers page reaches the operator; tests answer in its place. Texts arrive
// translated.
struct TimersPrompt {
    std::function<bool(const QString& question)> ask; // yes or no, titled "Confirm"
    std::function<void(const QString& text)> error;   // titled "Error"
    std::function<bool(QDialog& dialog)> exec;        // runs a dialog modally; true on OK
    std::function<void()> sound;                      // the sound of an expired timer
};
TimersPrompt timersPromptBoxes(QWidget* parent);

// The "Timers" page: the running standalone timers with their clocks and prices, as the timers
// report them every second; starting one, open-ended or paid in advance; finishing the
// selected one with its payment; and the cafeteria lines booked on it. A prepaid timer that
// ends leaves a "Timer Expired" window the operator cannot miss.
class TimersPage : public QWidget {
    Q_OBJECT
public:
    enum Column {
        StartColumn = 1,
        EndColumn,
        UsedColumn,
        RemainColumn,
        PriceColumn,
        StatusColumn,
        IdColumn,
        ColumnCount
    };

    explicit TimersPage(desk::ServerRuntime& runtime, QWidget* parent = nullptr);
    ~TimersPage() override;

    void setPrompt(TimersPrompt prompt) { prompt_ = std::move(prompt); }
    TimersPrompt& prompt() { return prompt_; }

    // The page's commands.
    void Start();
    void Finish();
    void Refresh();
    // The definitions again, from "Data/Data.ini".
    void loadDefinitions();

    QComboBox& timerBox() { return *timer_; }
    QDoubleSpinBox& hourPriceBox() { return *hourPrice_; }
    QSpinBox& periodBox() { return *period_; }
    QCheckBox& prepaidBox() { return *prepaid_; }
    QPushButton& startButton() { return *start_; }
    QPushButton& paymentButton() { return *payment_; }
    QPushButton& refreshButton() { return *refresh_; }
    QTableWidget& list() { return *list_; }
    QAction& gridAction() { return *grid_; }
    TimerOrders& orders() { return *orders_; }
    // The four panels of the selected timer: name, used and remaining time, price.
    QString panel(int index) const { return panels_.at(std::size_t(index))->text(); }
    // The row of that identity; -1 when the list has none.
    int rowOf(const QString& id) const;
    // The "Timer Expired" windows still open.
    QList<TimerExpiredWindow*> expiredWindows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void timerChosen();
    void writeRow(const timers::TOrvelTimer& timer);
    void selectionChanged();
    void expired(const timers::TOrvelTimer& timer);
    const timers::TOrvelTimer* selectedTimer() const;
    QString selectedId() const;
    QString money(double amount) const;
    bool attempt(const std::function<void()>& operation);

    desk::ServerRuntime& runtime_;
    TimersPrompt prompt_;
    QComboBox* timer_;
    QDoubleSpinBox* hourPrice_;
    QSpinBox* period_;
    QCheckBox* prepaid_;
    QPushButton* start_;
    QPushButton* payment_;
    QPushButton* refresh_;
    QTableWidget* list_;
    QAction* grid_;
    std::array<QLabel*, 4> panels_{};
    TimerOrders* orders_;
    QList<QPointer<TimerExpiredWindow>> expired_;
};

} // namespace lanora::ui
