#pragma once

#include "desk/menu_rules.h"
#include "sessions/client_icon.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace lanora::ui {

class PcIcons;

// What pressing the button of an operator call does for a free PC.
enum class CallAnswer { Relogin, TimedLogin, OpenLogin };
CallAnswer callAnswer(sessions::TClientIcon icon, int minutes);
// The client command an answer runs, whose right the operator needs to give it.
desk::ClientAction callAction(CallAnswer answer);

// The window a PC's call for the operator opens: which PC, how much time it asks for, and
// one button that starts the session. Its own top-level window, so that it stays on the
// screen while the main window is hidden in the tray; it frees itself when closed.
class LoginRequestWindow : public QWidget {
    Q_OBJECT
public:
    LoginRequestWindow(const QString& host, const QString& ip, sessions::TClientIcon icon,
                       int minutes, PcIcons& icons);

    const QString& host() const { return host_; }
    int minutes() const { return minutes_; }
    QPushButton& button() { return *button_; }
    // The button answers only a call the operator may answer; a PC whose last session is not
    // paid yet is never answered from here.
    void allowAnswer(bool allowed);
    QString timeText() const { return time_->text(); }
    QString panelText() const { return panel_->text(); }

Q_SIGNALS:
    void pressed(const QString& host, int minutes);

private:
    QString host_;
    int minutes_;
    bool answerable_;
    QLabel* panel_;
    QLabel* time_;
    QPushButton* button_;
};

// The open operator calls, at most one per PC.
class LoginRequests : public QObject {
    Q_OBJECT
public:
    // answer runs when a window's button is pressed, before the window closes; allowed says
    // whether the operator may give that answer now (none: always).
    using Allowed = std::function<bool(const QString& host, int minutes)>;
    explicit LoginRequests(std::function<void(const QString& host, int minutes)> answer,
                           Allowed allowed = {});
    ~LoginRequests() override;

    // Opens the call of that PC at the given place; nothing when one is open already.
    LoginRequestWindow* open(const QString& host, const QString& ip, sessions::TClientIcon icon,
                             int minutes, const QPoint& at);
    LoginRequestWindow* window(const QString& host) const;
    // Asks again, for every open call, whether the operator may answer it (a new operator).
    void recheck();

private:
    std::function<void(const QString&, int)> answer_;
    Allowed allowed_;
    std::unique_ptr<PcIcons> icons_;
    QHash<QString, QPointer<LoginRequestWindow>> open_;
};

} // namespace lanora::ui
