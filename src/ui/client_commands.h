#pragma once

#include "desk/menu_rules.h"
#include "sessions/tariffs.h"

#include <QList>
#include <QString>

#include <functional>

namespace lanora::ui {

// Runs a client command chosen in the context menu, the tool bar or by a double-click on the
// selected clients. The window calls only this, so the session operations behind it can be
// supplied without touching the window.
class ClientCommands {
public:
    virtual ~ClientCommands() = default;
    virtual void run(desk::ClientAction action, const QList<sessions::TVornClient*>& clients) = 0;
    // The quick items under "Prepaid" (atPrePaid) and "Play and Pay" (atAnonLimited): 0 is
    // "Login", which asks for the time; other minutes log the selected PCs in at once.
    virtual void quickPrepaid(net::TAccountType accountType, int minutes) = 0;
    // "Custom Login" -> "Play and Pay" or "Prepaid" -> a tariff, on the selected PC.
    virtual void customLogin(const sessions::CustomTariff& tariff, bool prepaid) = 0;
    // "Limit Time" -> "Prepaid" (type 1) or "Play and Pay" (type 2) on the first selected PC.
    virtual void limitTime(const QList<sessions::TVornClient*>& clients, int type) = 0;
    // A remote command chosen in its sub-menus: its group and, for a switch, which way.
    virtual void remote(const desk::RemoteChoice& choice,
                        const QList<sessions::TVornClient*>& clients) = 0;
    // The tools menu's "Wakeup Clients": every PC the desk has seen ("All Network"), or one
    // chosen among those that are off ("Select Computer...").
    virtual void wakeupClients(bool choose) = 0;
};

// The commands whose front-desk operations the server does not offer yet: each says so in
// the status bar and changes nothing.
class UnavailableCommands final : public ClientCommands {
public:
    explicit UnavailableCommands(std::function<void(const QString&)> say) : say_(std::move(say)) {}
    void run(desk::ClientAction action, const QList<sessions::TVornClient*>& clients) override;
    void quickPrepaid(net::TAccountType accountType, int minutes) override;
    void customLogin(const sessions::CustomTariff& tariff, bool prepaid) override;
    void limitTime(const QList<sessions::TVornClient*>& clients, int type) override;
    void remote(const desk::RemoteChoice& choice,
                const QList<sessions::TVornClient*>& clients) override;
    void wakeupClients(bool choose) override;

private:
    std::function<void(const QString&)> say_;
};

// The menu caption of an action, as a base text to translate.
const char* actionCaption(desk::ClientAction action);
// What a command that does nothing yet says in the status bar, translated.
QString notAvailableText(desk::ClientAction action);

} // namespace lanora::ui
