#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace lanora::desk {
class ShutdownCountdown;
} // namespace lanora::desk

namespace lanora::ui {

// The monitoring page's bar of "Shutdown Clients by Time": the time left (or that the
// shutdown went out) and the button that ends it, "Cancel" while it runs, "Close" after.
// Shown while there is a countdown to see.
class CountdownBar : public QWidget {
    Q_OBJECT
public:
    CountdownBar(desk::ShutdownCountdown& countdown, QWidget* parent = nullptr);

    QLabel& label() { return *label_; }
    QPushButton& button() { return *button_; }
    // Follows the countdown; also what its changes call.
    void refresh();

private:
    desk::ShutdownCountdown& countdown_;
    QLabel* label_;
    QPushButton* button_;
};

} // namespace lanora::ui
