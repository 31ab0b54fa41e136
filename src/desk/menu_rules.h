#pragma once

#include "operators/rights.h"
#include "sessions/vorn_client.h"

#include <QList>
#include <QString>

#include <bitset>
#include <optional>

namespace lanora::operators {
class TCashier;
}

namespace lanora::desk {

// The client commands of the monitoring view's context menu and of the client tool bar.
enum class ClientAction {
    // Top level of the context menu.
    Wakeup,
    Login, // the first login item, "Play && Pay" shown as "Login"
    Prepaid,
    PlayAndPay,
    Other,
    Logout,
    Payment,
    Relogin,
    Continue,
    Time,
    ChangePC,
    SwitchClients,
    CancelPayment,
    TransferPayment,
    AddToMemberDebt,
    Advanced,
    Control,
    RemoveFromList,
    // "Other".
    Game,
    GameLogin,
    GamePrepaid,
    CustomLogin,
    AllNetwork,
    AdminLogin,
    // "Time".
    AddTime,
    LimitTime,
    ConvertToUnlimited,
    PauseTime,
    ResumeTime,
    ChangeStartTime,
    // "Advanced".
    ScreenCapture,
    ApplicationList,
    TerminateActiveApp,
    InstalledPrograms,
    Restrictions,
    SocketInfo,
    VisitedWebsites,
    VolumeControl,
    Browse,
    RemoteManagement,
    SendMessage,
    ForwardUrl,
    SendFile,
    SystemInfo,
    UsbProtection,
    SendCommand,
    SendBat,
    TimefreezeControl,
    ShadowDefenderControl,
    DeepFreezeControl,
    Update,
    // "Control".
    CloseClient,
    RebootClient,
    LogoffClient,
    ShutdownClient,
    ChangeAdminInformation,
    ChangeServerClientPassword,
    ShutdownClientsByTime,
    // The tool bar's own button.
    Security,
    Count
};

class ActionSet {
public:
    bool has(ClientAction a) const { return bits_.test(std::size_t(a)); }
    void set(ClientAction a, bool on = true) { bits_.set(std::size_t(a), on); }
    void set(std::initializer_list<ClientAction> actions, bool on) {
        for (ClientAction a : actions)
            set(a, on);
    }
    bool operator==(const ActionSet&) const = default;

private:
    std::bitset<std::size_t(ClientAction::Count)> bits_;
};

// A remote command as its sub-menus choose it: the PCs it goes to and, for the commands that
// switch something, which way ("Active" or "Disable"; for "Send File", "Send / Run" or "Send").
struct RemoteChoice {
    ClientAction action;
    net::TSendMode mode = net::smSelected;
    bool on = true;
    bool operator==(const RemoteChoice&) const = default;
};

// The groups a remote command's sub-menu offers, in menu order ("Selected", "Idle Clients",
// "Online Clients", "All Network"); empty for a command without that choice, which goes to
// the selected PC.
QList<net::TSendMode> groupChoices(ClientAction a);
// The commands whose sub-menu first chooses "Active" or "Disable": USB and disk protection.
bool switchesOnOff(ClientAction a);
// Whether the command does nothing without a selected PC; a group command is sent through
// the selected one. Exempt: the screen capture of a group, the shutdown by time, the wake-up
// of the mapped PCs and the two administrator dialogs.
bool needsSelection(const RemoteChoice& choice);

// The sub-menu an item sits in; an item of the top level (or of the tool bar only) is its own.
ClientAction parentOf(ClientAction a);

// What the context menu shows and allows when it opens.
struct MenuState {
    ActionSet enabled;
    ActionSet visible;
    // Visible and enabled, and so is every sub-menu above it.
    bool usable(ClientAction a) const;
};

// What the rules read besides the clients and the operator.
struct MenuContext {
    QString guestName;          // the Anonymous setting
    bool canAdminLogin = false; // CanAdminLogin: the Mlng setting
    bool customTariffs = false; // custom tariffs exist: "Custom Login" is offered
};

// The right that takes the action away from an operator: the client menu hides it, and every
// other way to the same command (tool bar, double-click, side panel, operator calls, the
// control channel) refuses it. Nothing for an action no right governs.
std::optional<operators::Right> rightFor(ClientAction a);
// Whether the operator (none: the administrator, who holds every right) may run the action.
bool mayRun(const operators::TCashier* cashier, ClientAction a);

// A session whose time limit can be taken away, so that it runs open again: time sold in
// advance at the standard or game rate (the sale is taken back) and limited play and pay. A
// custom tariff's prepaid time cannot: its sale would stay booked while the open session is
// billed again.
bool limitRemovable(net::TAccountType type);
// Where "Convert to Unlimited" is offered: such a session on a client program that knows the
// command (above version 3.3).
bool offersConvertToUnlimited(const sessions::TVornClient& client);

// A member who played on credit and still owes the session: the price can go on the debt.
bool owesAsMember(const sessions::TVornClient& client, const MenuContext& context);

// The context menu for the selected clients (in selection order) and the installed operator
// (none: the administrator, who holds every right).
MenuState menuState(const QList<sessions::TVornClient*>& selected,
                    const operators::TCashier* cashier, const MenuContext& context);

// What a double-click on one client starts (with double-click enabled): payment of an open
// session, or on a free PC the login that `dbloption` names (0 login, 1 prepaid, 2 play and
// pay); nothing otherwise.
std::optional<ClientAction> doubleClickAction(const sessions::TVornClient& client, int dbloption);

// The client tool bar for the selected client (none: every button off).
ActionSet toolbarState(sessions::TVornClient* selected);

} // namespace lanora::desk
