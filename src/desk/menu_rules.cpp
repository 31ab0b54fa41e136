/*
 * Decides which client commands the monitoring view's context menu shows and enables, and which
 * tool bar buttons are on, from the selected clients, the operator's rights and a few settings.
 * menuState picks a builder by selection size. For one client, one() starts from everything(),
 * turns off the top level and the PC commands, lets a helper per client status turn back on what
 * that state allows, and applies a custom-tariff override last. applyRights then hides what the
 * operator may not run, and usable() also requires every sub-menu above an item to be shown and
 * enabled.
 */
#include "desk/menu_rules.h"

#include "operators/cashier.h"
#include "platform/version.h"

#include <algorithm>

namespace lanora::desk {

using enum ClientAction;
using enum net::TClientState;
using enum sessions::TClientIcon;
using sessions::TVornClient;

// True only for a member session with a user name other than the guest name, on play and pay, with
// a price above zero. For example, member "ali" on ptPlayPay with price 2.5 gives true; the same
// session with price 0 gives false.
bool owesAsMember(const TVornClient& c, const MenuContext& context) {
    return c.AccountType() == net::atMember && !c.User().isEmpty() &&
           c.User() != context.guestName && c.PaymentType() == net::ptPlayPay && c.Price() > 0;
}

namespace {

// The items of the menu's top level, in enum order. The empty selection, one(), several() and
// away() turn them all off first, so only the state helpers turn them back on; sub-menu items are
// not listed here.
constexpr ClientAction TopLevel[] = {
    Wakeup,        Login,           Prepaid,         PlayAndPay, Other,    Logout,
    Payment,       Relogin,         Continue,        Time,       ChangePC, SwitchClients,
    CancelPayment, TransferPayment, AddToMemberDebt, Advanced,   Control,  RemoveFromList,
};
// The four login entries, always switched together.
constexpr ClientAction LoginItems[] = {Login, Prepaid, PlayAndPay, Other};

// Takes any range of actions, such as the arrays above.
void setAll(ActionSet& set, auto&& actions, bool on) {
    for (ClientAction a : actions)
        set.set(a, on);
}

// True only when the client's version is above the given one, as platform::versionAbove compares
// them; "4.0.15" itself gives false.
bool versionAbove(const TVornClient& c, const char* than) {
    return platform::versionAbove(c.Version(), QLatin1String(than));
}

// Start state: every action enabled and visible, except Wakeup and AddToMemberDebt, which stay
// hidden until away() or cancelAndDebt() show them. AdminLogin and CustomLogin are shown only when
// the settings offer them.
MenuState everything(const MenuContext& context) {
    MenuState st;
    for (int i = 0; i < int(ClientAction::Count); ++i) {
        st.enabled.set(ClientAction(i));
        st.visible.set(ClientAction(i));
    }
    st.visible.set({Wakeup, AddToMemberDebt}, false);
    st.visible.set(AdminLogin, context.canAdminLogin);
    st.visible.set(CustomLogin, context.customTariffs);
    return st;
}

// Cancel Payment is shown when the operator may cancel, but enabled only when there is a price to
// cancel. The member-debt item is shown and enabled together, only when owesAsMember holds.
void cancelAndDebt(MenuState& st, TVornClient& c, bool cancelAllowed, const MenuContext& context) {
    st.visible.set(CancelPayment, cancelAllowed);
    st.enabled.set(CancelPayment, cancelAllowed && c.Price() > 0);
    const bool debt = owesAsMember(c, context);
    st.visible.set(AddToMemberDebt, debt);
    st.enabled.set(AddToMemberDebt, debt);
}

// Running or paused session: login items off and Cancel Payment hidden. AddTime goes to prepaid
// kinds, members and limited anonymous sessions; LimitTime only to open anonymous or game
// sessions, which cannot take AddTime. Pause is on while running, Resume otherwise.
void running(MenuState& st, TVornClient& c) {
    const auto type = c.AccountType();
    st.enabled.set(TerminateActiveApp);
    st.visible.set(CancelPayment, false);
    setAll(st.enabled, LoginItems, false);
    st.enabled.set(
        {Logout, ChangePC, Time, Advanced, Control, SendMessage, ForwardUrl, SendFile, Update},
        true);
    st.enabled.set(Payment, c.Price() > 0);
    const bool addTime =
        sessions::isPrepaidKind(type) || type == net::atMember || type == net::atAnonLimited;
    st.enabled.set(AddTime, addTime);
    st.enabled.set(LimitTime, !addTime && (type == net::atAnonymous || type == net::atGame));
    st.enabled.set(Relogin, false);
    st.enabled.set(PauseTime, c.Status() == csRunning);
    st.enabled.set(ResumeTime, c.Status() != csRunning);
    st.enabled.set(TransferPayment, c.Price() > 0 && type != net::atMember);
    st.enabled.set(ChangeStartTime, c.Status() == csRunning && type != net::atMember);
    st.enabled.set(ConvertToUnlimited, offersConvertToUnlimited(c));
}

// Free PC, possibly with an unpaid price. Prepaid kinds never get Payment, since their time was
// sold in advance. Transfer follows Payment, so call order matters here.
void free(MenuState& st, TVornClient& c, bool cancelAllowed, const MenuContext& context) {
    const auto type = c.AccountType();
    const bool priced = c.Price() > 0;
    cancelAndDebt(st, c, cancelAllowed, context);
    st.enabled.set(Payment, priced && !sessions::isPrepaidKind(type));
    st.enabled.set(TransferPayment, st.enabled.has(Payment));
    st.enabled.set({Advanced, Control, Update}, true);
    st.enabled.set(Relogin,
                   c.Icon() == icHeld || (c.Icon() == icOwed && sessions::isPlayPayKind(type)));
    // Login on a free PC: always when empty or prepaid; for play and pay or limited anonymous only
    // with nothing owed; for a member only when the debt item is not offered. Any other type
    // leaves login off.
    bool login = false;
    if (type == net::atNull || sessions::isPrepaidKind(type))
        login = true;
    else if (sessions::isPlayPayKind(type) || type == net::atAnonLimited)
        login = !priced;
    else if (type == net::atMember)
        login = !st.enabled.has(AddToMemberDebt);
    setAll(st.enabled, LoginItems, login);
    st.enabled.set(CustomLogin, login);
    st.enabled.set(Continue,
                   type == net::atAnonLimited && c.UsedMinutes() > 0 && c.RemainMinutes() <= 0);
}

// A running variant session: PC commands and Logout on; moving, paying, time and login off.
void variant(MenuState& st) {
    st.enabled.set(
        {TerminateActiveApp, Control, Logout, Advanced, SendMessage, ForwardUrl, SendFile, Update},
        true);
    st.enabled.set({ChangePC, Payment, Time, Relogin}, false);
    setAll(st.enabled, LoginItems, false);
}

// New, unreachable or login-pending PC. Wakeup and Remove From List only when unreachable.
void away(MenuState& st, TVornClient& c, bool cancelAllowed, const MenuContext& context) {
    setAll(st.enabled, TopLevel, false);
    cancelAndDebt(st, c, cancelAllowed, context);
    st.enabled.set(Payment, c.Price() > 0);
    st.enabled.set(ChangePC, c.CanChangePC());
    st.enabled.set(TransferPayment, st.enabled.has(Payment));
    if (c.Status() == csUnreachable) {
        st.enabled.set(RemoveFromList);
        st.enabled.set(Wakeup);
        st.visible.set(Wakeup);
    }
    // Login only when the PC is not in post-login and has neither a price nor remaining minutes;
    // Logout only in post-login.
    const bool login = !c.PostLogin() && c.Price() == 0 && c.RemainMinutes() == 0;
    st.enabled.set(Logout, c.PostLogin());
    setAll(st.enabled, LoginItems, login);
}

// Builds the menu for a single client. A status not named in the switch leaves the top level and
// the PC commands all off.
MenuState one(TVornClient& c, bool cancelAllowed, const MenuContext& context) {
    MenuState st = everything(context);
    setAll(st.enabled, TopLevel, false);
    st.enabled.set(
        {TransferPayment, CancelPayment, Continue, ConvertToUnlimited, ChangeStartTime, LimitTime},
        false);
    // Commands for the program running on the PC: the states below turn on the ones they allow.
    st.enabled.set({TerminateActiveApp, SendMessage, ForwardUrl, SendFile, Update}, false);
    // Admin login needs a free PC and a client program above 4.0.15.
    st.enabled.set(AdminLogin, c.Status() == csFree && versionAbove(c, "4.0.15"));
    st.enabled.set(TimefreezeControl, versionAbove(c, "4.0.15"));
    switch (c.Status()) {
    case csRunning:
    case csPaused:
        running(st, c);
        break;
    case csFree:
        free(st, c, cancelAllowed, context);
        break;
    case csRunningVariant:
        variant(st);
        break;
    case csNew:
    case csUnreachable:
    case csLoginPending:
        away(st, c, cancelAllowed, context);
        break;
    default:
        break;
    }
    // A custom-tariff session is billed by its tariff: it can get time but is never limited
    // or paid from here.
    if (c.PricingType() == net::poCustom) {
        st.enabled.set(AddTime, true);
        st.enabled.set({LimitTime, Payment}, false);
    }
    return st;
}

// Several clients: only logins and Switch Clients can be enabled. selected is never empty here,
// since menuState handles that case.
MenuState several(const QList<TVornClient*>& selected, const MenuContext& context) {
    MenuState st = everything(context);
    setAll(st.enabled, TopLevel, false);
    // Login only when each selected PC is free or unreachable in both status and icon, with no
    // remaining minutes and no price.
    const bool login = std::all_of(selected.begin(), selected.end(), [](TVornClient* c) {
        return (c->Status() == csFree || c->Status() == csUnreachable) &&
               (c->Icon() == icFree || c->Icon() == icUnreachable) && c->RemainMinutes() == 0 &&
               c->Price() == 0;
    });
    setAll(st.enabled, LoginItems, login);
    st.enabled.set(AdminLogin, false); // one PC at a time
    // Switch Clients needs exactly two PCs, both running.
    st.enabled.set(SwitchClients, selected.size() == 2 && selected[0]->Status() == csRunning &&
                                      selected[1]->Status() == csRunning);
    return st;
}

// Rights hide items; the administrator (or no operator) holds every right.
void applyRights(MenuState& st, const operators::TCashier& op) {
    for (int i = 0; i < int(ClientAction::Count); ++i)
        if (!mayRun(&op, ClientAction(i)))
            st.visible.set(ClientAction(i), false);
    // The Game sub-menu is hidden when both of its items are hidden.
    st.visible.set(Game, st.visible.has(GameLogin) || st.visible.has(GamePrepaid));
}

} // namespace

// Pause and Resume share one right. Any action not listed returns nothing, so rights never hide or
// refuse it.
std::optional<operators::Right> rightFor(ClientAction a) {
    using operators::Right;
    switch (a) {
    case AddTime:
        return Right::AddTime;
    case LimitTime:
        return Right::LimitTime;
    case PauseTime:
    case ResumeTime:
        return Right::PauseTime;
    case ScreenCapture:
        return Right::ScreenCapture;
    case ApplicationList:
        return Right::ApplicationList;
    case Restrictions:
        return Right::Restrictions;
    case VolumeControl:
        return Right::VolumeControl;
    case Browse:
        return Right::Browse;
    case RemoteManagement:
        return Right::RemoteManagement;
    case SendMessage:
        return Right::SendMessage;
    case ForwardUrl:
        return Right::ForwardUrl;
    case SendFile:
        return Right::SendFile;
    case Update:
        return Right::Update;
    case CloseClient:
        return Right::CloseOrvelClient;
    case RebootClient:
        return Right::RebootSystem;
    case ShutdownClient:
        return Right::ShutdownSystem;
    case ChangeAdminInformation:
        return Right::ChangeAdminInformation;
    case ChangeServerClientPassword:
        return Right::ChangeServerClientPassword;
    case Login:
        return Right::CanLogin;
    case GameLogin:
        return Right::GamePlayAndPay;
    case Prepaid:
        return Right::GuestPrepaid;
    case GamePrepaid:
        return Right::GamePrepaid;
    case Logout:
        return Right::CanLogout;
    case LogoffClient:
        return Right::CanLogoff;
    case CancelPayment:
        return Right::CancelPayment;
    case ChangeStartTime:
        return Right::ChangeStartTime;
    case RemoveFromList:
        return Right::CanDeletePC;
    default:
        return std::nullopt;
    }
}

bool mayRun(const operators::TCashier* cashier, ClientAction a) {
    const auto right = rightFor(a);
    // Allowed without an operator, for the administrator, or for an action no right governs;
    // otherwise allowed unless the right is denied.
    return !cashier || cashier->Admin() || !right || !cashier->Denied(*right);
}

bool limitRemovable(net::TAccountType type) {
    return type == net::atPrePaid || type == net::atPrePaidGame || type == net::atAnonLimited;
}

bool offersConvertToUnlimited(const TVornClient& client) {
    return limitRemovable(client.AccountType()) && versionAbove(client, "3.3");
}

// Relies on the enum order: each sub-menu's items lie in one contiguous range. In the first range,
// GameLogin and GamePrepaid sit under Game and the rest, Game included, under Other. So GameLogin
// maps to Game, Game to Other, and Other to itself.
ClientAction parentOf(ClientAction a) {
    if (a >= Game && a <= AdminLogin)
        return a == GameLogin || a == GamePrepaid ? Game : Other;
    if (a >= AddTime && a <= ChangeStartTime)
        return Time;
    if (a >= ScreenCapture && a <= Update)
        return Advanced;
    if (a >= CloseClient && a <= ShutdownClientsByTime)
        return Control;
    return a;
}

// Selected always comes first; the other groups follow in menu order.
QList<net::TSendMode> groupChoices(ClientAction a) {
    using namespace net;
    switch (a) {
    case ScreenCapture:
    case SendCommand:
    case SendBat:
        return {smSelected, smIdle, smOnline, smAll};
    case SendMessage:
    case ForwardUrl:
        return {smSelected, smOnline};
    case SendFile:
    case SystemInfo:
    case UsbProtection:
        return {smSelected, smAll};
    case TimefreezeControl:
    case DeepFreezeControl:
    case ShadowDefenderControl:
    case Update:
    case CloseClient:
    case RebootClient:
    case LogoffClient:
    case ShutdownClient:
        return {smSelected, smIdle, smAll};
    default:
        return {};
    }
}

bool switchesOnOff(ClientAction a) {
    return a == UsbProtection || a == TimefreezeControl || a == DeepFreezeControl ||
           a == ShadowDefenderControl;
}

bool needsSelection(const RemoteChoice& choice) {
    switch (choice.action) {
    case ScreenCapture:
        // A group screen capture needs no selected PC; one sent to the selected PC does.
        return choice.mode == net::smSelected;
    case ShutdownClientsByTime:
    case ChangeAdminInformation:
    case ChangeServerClientPassword:
    case AllNetwork:
        return false;
    default:
        return true;
    }
}

// Walks up through parentOf until an item is its own parent; each level must be enabled and
// visible. For example, GameLogin checks GameLogin, then Game, then Other.
bool MenuState::usable(ClientAction a) const {
    for (;;) {
        if (!enabled.has(a) || !visible.has(a))
            return false;
        const ClientAction up = parentOf(a);
        if (up == a)
            return true;
        a = up;
    }
}

MenuState menuState(const QList<TVornClient*>& selected, const operators::TCashier* cashier,
                    const MenuContext& context) {
    // Cancel Payment is allowed with no operator, or when the operator is not denied that right.
    const bool cancelAllowed = !cashier || !cashier->Denied(operators::Right::CancelPayment);
    MenuState st;
    if (selected.isEmpty()) {
        st = everything(context);
        setAll(st.enabled, TopLevel, false);
    } else if (selected.size() == 1) {
        st = one(*selected.front(), cancelAllowed, context);
    } else {
        st = several(selected, context);
    }
    // Rights are applied after the state builders, so a denied right hides an item whatever the
    // client state. With no operator, nothing is hidden.
    if (cashier)
        applyRights(st, *cashier);
    return st;
}

std::optional<ClientAction> doubleClickAction(const TVornClient& c, int dbloption) {
    const auto type = c.AccountType();
    const bool openKind = sessions::isPlayPayKind(type) || type == net::atAnonLimited;
    // Open-ended sessions, running or paused, are paid on double-click.
    if ((c.Status() == csRunning || c.Status() == csPaused) && openKind)
        return Payment;
    // Login on a free PC: an anonymous session with no price, or a type that is not play and pay
    // and comes at or before atAnonLimited in enum order.
    const bool loginKind = (type == net::atAnonymous && c.Price() == 0) ||
                           (!sessions::isPlayPayKind(type) && type <= net::atAnonLimited);
    if (c.Status() == csFree && loginKind) {
        // A dbloption outside 0 to 2 starts nothing.
        switch (dbloption) {
        case 0:
            return Login;
        case 1:
            return Prepaid;
        case 2:
            return PlayAndPay;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Reads the client's own Can* checks rather than MenuState, and does not apply operator rights.
ActionSet toolbarState(TVornClient* c) {
    ActionSet on;
    if (!c)
        return on;
    const bool reachable = c->Status() != csUnreachable;
    on.set(Login, c->CanLogin());
    on.set(Logout, c->CanLogout());
    on.set(Payment, c->CanPay());
    on.set(PauseTime, c->CanPause());
    on.set(ResumeTime, c->CanResume());
    on.set(Relogin, c->CanRelogin());
    on.set(ChangePC, c->CanChangePC());
    // The remote-tool buttons need a PC that is not unreachable.
    on.set({ScreenCapture, ApplicationList, SendFile, InstalledPrograms, Browse, RemoteManagement,
            CloseClient, RebootClient, ShutdownClient, Security},
           reachable);
    on.set(SendMessage, c->Status() == csRunning || c->Status() == csRunningVariant);
    on.set(Wakeup, c->Status() == csUnreachable);
    // Send Command and Send Bat also need a client program above 4.0.20.
    on.set({SendCommand, SendBat}, reachable && versionAbove(*c, "4.0.20"));
    return on;
}

} // namespace lanora::desk
