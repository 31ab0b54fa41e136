#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace lanora::ui {

// The notification-area icon of the front desk. Its menu's first item hides the window or
// shows it again; a double-click shows it.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // hideWindow and showWindow do the work; windowHidden tells which the item offers.
    TrayIcon(std::function<void()> hideWindow, std::function<void()> showWindow,
             std::function<bool()> windowHidden, QObject* parent = nullptr);

    QSystemTrayIcon& icon() { return icon_; }
    QMenu& menu() { return menu_; }
    QAction& toggleAction() { return *toggle_; }
    // The menu item clicked.
    void toggle();

private:
    void updateCaption();

    std::function<void()> hide_, show_;
    std::function<bool()> hidden_;
    QSystemTrayIcon icon_;
    QMenu menu_;
    QAction* toggle_;
};

} // namespace lanora::ui
