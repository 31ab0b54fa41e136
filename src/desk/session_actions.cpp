/*
 * Carries out the operator's actions on PC sessions: anonymous, prepaid, custom and play-and-pay
 * logins, adding or removing time, moving sessions between PCs, cancelling or transferring payment
 * and putting a finished member session on debt. The actions check the PC's state before changing
 * it and throw ControlError when it does not fit. Changes go through the TVornClient setters and
 * end in Login, Logout or CopyReg, so the PC and the saved session follow. Sales go to the
 * runtime's transaction journal and notable actions to its system log.
 */
#include "desk/session_actions.h"

#include "db/database.h"
#include "desk/client_events.h"
#include "desk/control_commands.h"
#include "desk/members.h"
#include "desk/menu_rules.h"
#include "desk/orders.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "platform/money.h"
#include "platform/version.h"
#include "sessions/tariffs.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"

namespace lanora::desk {

using sessions::TVornClient;
using namespace net; // account and pricing types
using enum net::TClientState;
using enum sessions::TClientIcon;

namespace {

QString tr(const char* text) {
    return lang::Translate(QLatin1String(text));
}

// Throws ControlError naming the PC's host, its status text and the reason; it never returns, so
// callers need no branch after it.
[[noreturn]] void refuse(const TVornClient& client, const QString& reason) {
    throw ControlError(
        QStringLiteral("%1 is %2: %3").arg(client.Host(), client.StatusText(), reason));
}

// A journal row with the PC's user, host and IP and the given description; the caller fills in the
// times and amounts.
TClientRecord recordFor(const TVornClient& client, const QString& desc) {
    TClientRecord record;
    record.Username = client.User();
    record.Hostname = client.Host();
    record.IP = client.Ip();
    record.Desc = desc;
    return record;
}

// Prepaid and limited anonymous sessions bill at HourPrice; every other account type,
// atPrePaidGame included, bills at GamePrice.
double hourlyFor(ServerRuntime& rt, TAccountType type) {
    const settings::ServerSettings& s = rt.settingsStore().server();
    return type == atPrePaid || type == atAnonLimited ? s.HourPrice : s.GamePrice;
}

void requireMinutes(const TimeAnswer& answer) {
    if (answer.minutes <= 0)
        throw ControlError(QStringLiteral("the minutes must be more than 0"));
}

// What every ended session goes through, paid or not: the PC is told, the session emptied.
void closeSettledSession(server::TVornClass& hub, TVornClient& client) {
    client.setPaymentDone(true);
    client.Logout(true);
    client.setAccountType(atNull);
    client.setCafeteria(0);
    client.setPrice(0);
    client.setHourPrice(0);
    offerWaitingQueue(hub, client);
    client.Paid();
}

// Setting the unchanged csUnreachable status again redraws an unreachable PC after its session was
// changed; a PC in any other state is left as it is.
void redrawUnreachable(TVornClient& client) {
    if (client.Status() == csUnreachable)
        client.setStatus(csUnreachable);
}

} // namespace

QString questions::switchClients(const QString& hostA, const QString& hostB) {
    return lang::Translate(SwitchClients) + QStringLiteral("\n\n") + hostA +
           QStringLiteral(" <-> ") + hostB;
}

// An operator name with no cashier record may do nothing; otherwise the right is granted unless
// Denied reports it after SetAuth.
bool OperatorMay(ServerRuntime& rt, operators::Right right) {
    const auto cashier = rt.cashiers().GetCashier(rt.operatorName());
    if (!cashier)
        return false;
    cashier->SetAuth();
    return !cashier->Denied(right);
}

// ---- logins -------------------------------------------------------------------------------

void AnonymousLogin(ServerRuntime& rt, TVornClient& client, TAccountType type) {
    // Only atAnonymous and atGame get an hour price here; any other type keeps the hour price the
    // PC already held.
    if (!client.CanLogin())
        refuse(client, QStringLiteral("no session can start on it"));
    const settings::ServerSettings& s = rt.settingsStore().server();
    client.setUser(s.Anonymous);
    client.setStartTime(rt.clock().now());
    client.setAccountType(type);
    client.setTotalTime(0);
    client.setUsedTime(0);
    client.setDiscount(0);
    client.setPrice(0);
    client.setSessionName(QString());
    if (type == atAnonymous)
        client.setHourPrice(s.HourPrice);
    else if (type == atGame)
        client.setHourPrice(s.GamePrice);
    client.Login(false);
}

// Logs in each listed PC that is free or unreachable and returns only those. Null entries and busy
// PCs are skipped silently, as are clients older than PlayPayClientVersion for limited play and
// pay. A sale is booked for each PC except with atAnonLimited.
QList<TVornClient*> AdvPrepaidLogin(ServerRuntime& rt, const QList<TVornClient*>& clients,
                                    TAccountType type, const TimeAnswer& answer) {
    if (type != atPrePaid && type != atPrePaidGame && type != atAnonLimited)
        throw ControlError(QStringLiteral("no time-limited login of account type %1").arg(type));
    requireMinutes(answer);
    const settings::ServerSettings& s = rt.settingsStore().server();
    QList<TVornClient*> done;
    for (TVornClient* client : clients) {
        if (client == nullptr || (client->Status() != csFree && client->Status() != csUnreachable))
            continue;
        if (type == atAnonLimited &&
            platform::versionBelow(client->Version(), PlayPayClientVersion))
            continue;
        client->setUsedTime(0);
        client->setPricingType(answer.pricingType);
        client->setUser(s.Anonymous);
        client->setAccountType(type);
        client->setTotalTime(answer.minutes);
        // One after another, a millisecond apart: each sale keeps a start of its own, which is
        // how taking a sale back finds it.
        client->setStartTime(rt.clock().now() + double(done.size()) * platform::OneSecond / 1000);
        client->setHourPrice(hourlyFor(rt, type));
        if (type != atAnonLimited) {
            TClientRecord sale = recordFor(*client, tr("Prepaid Login"));
            sale.StartAt = client->StartTime();
            sale.Cost = platform::roundCents(answer.total);
            sale.Collected = platform::roundCents(answer.amount);
            sale.Used = int(answer.minutes);
            rt.journal().SetTransaction(sale, op::PrepaidLogin);
        }
        // The running price starts at 0 for every type, whereas CustomPrepaidLogin sets it to the
        // collected amount.
        client->setPrice(0);
        client->Login(false);
        done.append(client);
    }
    return done;
}

// A play-and-pay session with no time limit, billed at the custom tariff's price and named after
// the tariff; nothing is booked at login.
void CustomPlayPayLogin(ServerRuntime& rt, TVornClient& client,
                        const sessions::CustomTariff& tariff) {
    if (!client.CanLogin())
        refuse(client, QStringLiteral("no session can start on it"));
    client.setUser(rt.settingsStore().server().Anonymous);
    client.setAccountType(atCustom);
    client.setPricingType(poCustom);
    client.setTotalTime(0);
    client.setUsedTime(0);
    client.setDiscount(0);
    client.setPrice(0);
    client.setStartTime(rt.clock().now());
    client.setHourPrice(tariff.Price);
    client.setSessionName(tariff.Name);
    client.Login(false);
}

// Unlike AdvPrepaidLogin, only a free PC qualifies, not an unreachable one; the sale's description
// carries the tariff name.
void CustomPrepaidLogin(ServerRuntime& rt, TVornClient& client,
                        const sessions::CustomTariff& tariff, const TimeAnswer& answer) {
    requireMinutes(answer);
    if (client.Status() != csFree)
        refuse(client, QStringLiteral("only a free PC starts a prepaid session"));
    client.setPricingType(answer.pricingType);
    client.setUser(rt.settingsStore().server().Anonymous);
    client.setTotalTime(answer.minutes);
    client.setAccountType(atCustomPrepaid);
    client.setUsedTime(0);
    client.setStartTime(rt.clock().now());
    client.setHourPrice(tariff.Price);
    client.setSessionName(tariff.Name);
    TClientRecord sale =
        recordFor(client, tr("Prepaid Login") + QStringLiteral(": ") + tariff.Name);
    sale.StartAt = client.StartTime();
    sale.Cost = platform::roundCents(answer.total);
    sale.Collected = platform::roundCents(answer.amount);
    sale.Used = int(answer.minutes);
    rt.journal().SetTransaction(sale, op::PrepaidLogin);
    client.setPrice(answer.amount);
    client.Login(false);
}

// ---- time ---------------------------------------------------------------------------------

QuickTimeOutcome QuickTime(ServerRuntime& rt, TVornClient& client, int minutes, bool playAndPay) {
    // Zero or negative minutes do nothing. A running limited play-and-pay session takes the
    // minutes at once; another running session gets the add-time dialog when AddTimeNeedsDialog
    // allows it. A free PC gets the prepaid dialog or, with playAndPay, a limited session of just
    // those minutes, which books no sale and yields Nothing when the client is too old.
    if (minutes <= 0)
        return QuickTimeOutcome::Nothing;
    if (client.Status() == csRunning) {
        if (client.AccountType() == atAnonLimited) {
            AddSessionTimeDirect(client, minutes);
            return QuickTimeOutcome::Done;
        }
        return AddTimeNeedsDialog(client, 0) ? QuickTimeOutcome::ShowAddTimeDialog
                                             : QuickTimeOutcome::Nothing;
    }
    if (client.Status() != csFree)
        return QuickTimeOutcome::Nothing;
    if (!playAndPay)
        return QuickTimeOutcome::ShowPrepaidDialog;
    TimeAnswer answer;
    answer.minutes = minutes;
    return AdvPrepaidLogin(rt, {&client}, atAnonLimited, answer).isEmpty()
               ? QuickTimeOutcome::Nothing
               : QuickTimeOutcome::Done;
}

// Picks the action from the state alone: a running PC always maps to AddTime, even where QuickTime
// would answer Nothing.
std::optional<ClientAction> QuickTimeAction(const TVornClient& client, bool playAndPay) {
    if (client.Status() == csRunning)
        return ClientAction::AddTime;
    if (client.Status() == csFree)
        return playAndPay ? ClientAction::PlayAndPay : ClientAction::Prepaid;
    return std::nullopt;
}

// Types 1 and 2 always need the dialog; type 0 needs it only for prepaid kinds, members and
// limited play and pay.
bool AddTimeNeedsDialog(const TVornClient& client, int type) {
    const TAccountType t = client.AccountType();
    return sessions::isPrepaidKind(t) || t == atMember || t == atAnonLimited || type == 1 ||
           type == 2;
}

// No sale is booked: the price goes back to 0 and CopyReg saves the session with its new time.
void AddSessionTimeDirect(TVornClient& client, int minutes) {
    if (client.AccountType() != atAnonLimited)
        refuse(client, QStringLiteral("only a limited play-and-pay session takes time unasked"));
    client.AddTime(minutes);
    client.setPrice(0);
    client.CopyReg();
}

// Type 0 adds minutes, type 1 calls SetLimited(minutes, true) and type 2 SetLimited(minutes,
// false). For a member, type 0 adds nothing to the PC, and every type ends in AddMemberTime with
// the minutes and amounts.
void AddSessionTime(ServerRuntime& rt, TVornClient& client, int type, const TimeAnswer& answer) {
    if (type < 0 || type > 2)
        throw ControlError(QStringLiteral("no add-time of type %1").arg(type));
    if (!client.CanLogout())
        refuse(client, QStringLiteral("it has no open session"));
    if (!AddTimeNeedsDialog(client, type))
        refuse(client, QStringLiteral("its session has no time limit to add to"));
    const AddTimeForm form = addTimeForm(rt, client, type);
    // The minimum comes from addTimeForm for this PC and type; fewer minutes are refused before
    // anything changes.
    if (form.belowMinTime(answer.minutes))
        throw ControlError(lang::Translate(timetexts::TimeRightsTooLow));
    const bool member = client.AccountType() == atMember;
    const int minutes = int(answer.minutes);
    if (type == 1)
        client.SetLimited(minutes, true);
    else if (type == 2)
        client.SetLimited(minutes, false);
    else if (!member)
        client.AddTime(minutes);

    if (member) {
        AddMemberTime(rt, client.User(), minutes, answer.total, answer.amount);
        return;
    }
    // Time sold for a prepaid session is booked now; limited play and pay pays at the end.
    const TAccountType now = client.AccountType();
    if (sessions::isPrepaidKind(now)) {
        TClientRecord sale = recordFor(client, tr("Add Time"));
        // A chosen package's cost wins over the answer's total. Standard prepaid sessions are
        // booked as op::AddTime, the other prepaid kinds as op::PrepaidLogin.
        sale.Cost = platform::roundCents(answer.package ? answer.package->Cost : answer.total);
        sale.Collected = platform::roundCents(answer.amount);
        sale.Used = minutes;
        const bool standard = now == atPrePaid || now == atPrePaidGame;
        rt.journal().SetTransaction(sale, standard ? op::AddTime : op::PrepaidLogin);
    }
    client.setPrice(0);
    client.CopyReg();
}

// True only for a limited play-and-pay session that has used some minutes, has no seconds left and
// runs a client at least PlayPayClientVersion.
bool CanContinue(TVornClient& client) {
    return client.AccountType() == atAnonLimited && client.UsedMinutes() > 0 &&
           client.RemainSeconds() <= 0 &&
           !platform::versionBelow(client.Version(), PlayPayClientVersion);
}

void ContinueSession(ServerRuntime& rt, TVornClient& client, int minutes) {
    if (!CanContinue(client))
        refuse(client, QStringLiteral("it holds no limited play-and-pay session that ran out"));
    if (minutes <= 0)
        throw ControlError(QStringLiteral("the minutes must be more than 0"));
    if (client.Status() != csFree)
        refuse(client, QStringLiteral("the PC must be at its lock screen"));
    if (client.User().isEmpty())
        client.setUser(rt.settingsStore().server().Anonymous);
    // The total is raised past what was used: 60 minutes used and 30 asked for make a total of 90,
    // so 30 minutes remain.
    client.setTotalTime(client.UsedMinutes() + minutes);
    client.setHourPrice(hourlyFor(rt, atAnonLimited));
    client.Login(true);
}

// Turns a session whose limit limitRemovable allows into an open atAnonymous one with no total and
// no price.
void ConvertToUnlimited(ServerRuntime& rt, TVornClient& client) {
    if (!client.CanLogout())
        refuse(client, QStringLiteral("it has no open session"));
    const TAccountType old = client.AccountType();
    if (!limitRemovable(old))
        refuse(client, QStringLiteral("its session has no time limit to remove"));
    client.setAccountType(atAnonymous);
    client.setTotalTime(0);
    client.setPrice(0);
    client.CopyReg();
    client.SetUnLimited();
    // The standard prepaid sale is deleted by matching the session's start time and this branch.
    if (old == atPrePaid || old == atPrePaidGame)
        rt.database().exec(QStringLiteral("delete from Transactions WHERE (DStartTime = "
                                          ":DStartTime) and DBranch = :B"),
                           {{QStringLiteral("DStartTime"), client.StartTime()},
                            {QStringLiteral("B"), rt.branch()}});
}

void ChangeStartTime(ServerRuntime& rt, TVornClient& client, platform::TDateTime newStart) {
    if (client.Status() != csRunning || client.AccountType() == atMember)
        refuse(client, QStringLiteral("only a running session that is no member's"));
    const TAccountType type = client.AccountType();
    const bool limited = type == atPrePaid || type == atAnonLimited;
    // The new start must be after 0 and not in the future; for atPrePaid and atAnonLimited it must
    // also leave remaining seconds, as GetRemainSecondsSe counts them from that start.
    if (newStart <= 0 || newStart > rt.clock().now() ||
        (limited && client.GetRemainSecondsSe(newStart) <= 0))
        throw ControlError(lang::Translate(notices::InvalidDateTime));
    client.ChangeStartTime(newStart);
    rt.systemLog().Logyaz(QStringLiteral("Change Start Time"),
                          QStringLiteral("%1: [%2, %3, %4: %5]")
                              .arg(tr("Change Start Time"), client.User(), client.Host(),
                                   tr("Cashier"), rt.operatorName()));
}

// ---- moving sessions ----------------------------------------------------------------------

QList<TVornClient*> IdleClients(ServerRuntime& rt) {
    QList<TVornClient*> out;
    const sessions::TVornClients& list = rt.hub().VornClients();
    for (int i = 0; i < list.Count(); ++i) {
        TVornClient* c = list.GetItem(i);
        // A PC at its lock screen that still shows a price, or an icon other than icFree, is not
        // idle, so ChangePC will not move a session onto it.
        if (c->Status() == csFree && c->Icon() == icFree && c->Price() == 0)
            out.append(c);
    }
    return out;
}

QList<TVornClient*> OnlineClients(ServerRuntime& rt, const TVornClient* except) {
    QList<TVornClient*> out;
    const sessions::TVornClients& list = rt.hub().VornClients();
    for (int i = 0; i < list.Count(); ++i) {
        TVornClient* c = list.GetItem(i);
        if (c->Status() == csRunning && c != except)
            out.append(c);
    }
    return out;
}

void ChangePC(ServerRuntime& rt, TVornClient& from, TVornClient& to) {
    if (!from.CanChangePC())
        refuse(from, QStringLiteral("it has no session to move"));
    if (!IdleClients(rt).contains(&to))
        refuse(to, lang::Translate(notices::NoIdleClients));
    from.ChangePC(to);
    orderBook(rt).MoveOrders(from.Host(), to.Host());
    rt.systemLog().Logyaz(QStringLiteral("Change PC"),
                          from.Host() + QStringLiteral(" : ") + to.Host());
}

void SwitchClients(ServerRuntime&, TVornClient& a, TVornClient& b) {
    if (&a == &b)
        throw ControlError(QStringLiteral("a PC cannot switch with itself"));
    if (a.Status() != csRunning)
        refuse(a, QStringLiteral("only running sessions switch"));
    if (b.Status() != csRunning)
        refuse(b, QStringLiteral("only running sessions switch"));
    a.SwitchClient(b);
}

void TransferPayment(ServerRuntime& rt, TVornClient& from, TVornClient& to) {
    if (!from.CanPay())
        refuse(from, QStringLiteral("it has nothing to pay"));
    if (!OnlineClients(rt, &from).contains(&to))
        refuse(to, lang::Translate(notices::NoOnlineClients));
    // The unpaid orders move to the receiving PC, and one Transfer order carries the source's
    // price rounded to cents; no journal row is written, and the source PC is logged out.
    const OrderBook orders = orderBook(rt);
    orders.MoveOrders(from.Host(), to.Host());
    orders.AddOrder(to.Host(), from.Host(), ordertype::Transfer, platform::roundCents(from.Price()),
                    1);
    from.Logout(true);
    redrawUnreachable(from);
}

void CancelPayment(ServerRuntime& rt, TVornClient& client) {
    if (!client.CanPay() && !client.CanLogout())
        refuse(client, QStringLiteral("it has no session to cancel"));
    rt.systemLog().Logyaz(QStringLiteral("Cancel Payment"),
                          QStringLiteral("%1: %2 [%3: %4]")
                              .arg(tr("Cancel Payment"), client.Host(), tr("User"), client.User()));
    // The cancelled session is journalled with its price, cafeteria cost and used minutes before
    // closeSettledSession empties them.
    TClientRecord record = recordFor(client, tr("Cancel Payment"));
    record.StartAt = client.StartTime();
    record.EndAt = rt.clock().now();
    record.Cost = platform::roundCents(client.Price());
    record.CafeCost = client.Cafeteria();
    record.Used = int(client.UsedMinutes());
    rt.journal().SetTransaction(record, op::CancelPayment);
    closeSettledSession(rt.hub(), client);
    redrawUnreachable(client);
}

void RemoveFromList(ServerRuntime& rt, TVornClient& client) {
    if (!client.CanRemoveClient())
        refuse(client, QStringLiteral("only an unreachable PC leaves the list"));
    if (!OperatorMay(rt, operators::Right::CanDeletePC))
        throw ControlError(
            QStringLiteral("%1 may not remove PCs from the list").arg(rt.operatorName()));
    sessions::TVornClients& list = rt.hub().VornClients();
    // The selection is cleared first so that it does not refer to the PC being removed.
    if (list.Selected() == &client)
        list.setSelected(nullptr);
    const QString host = client.Host();
    if (!list.RemoveClient(&client))
        throw ControlError(QStringLiteral("%1 could not be removed").arg(host));
    // A member session restored onto the PC went with it: so does its claim.
    rt.clientEvents().syncMemberClaims();
}

void AddToMemberDebt(ServerRuntime& rt, TVornClient& client) {
    MenuContext context;
    // owesAsMember judges the PC with the Anonymous guest name from the settings.
    context.guestName = rt.settingsStore().server().Anonymous;
    if (client.Status() == csRunning || !owesAsMember(client, context))
        refuse(client, QStringLiteral("only a finished member session played on credit and "
                                      "still owed goes on the member's debt"));
    TClientRecord record = recordFor(client, tr("Usage Cost"));
    record.StartAt = client.StartTime();
    record.EndAt = rt.clock().now();
    record.Cost = platform::roundCents(client.Price());
    record.CafeCost = client.Cafeteria();
    record.Used = int(client.UsedMinutes());
    rt.journal().SetTransaction(record, op::Member); // the whole price becomes debt
    // The session fields are cleared after the price was booked above; the account type and status
    // stay.
    client.setUser(QString());
    client.setCafeteria(0);
    client.setStartTime(0);
    client.setUsedTime(0);
    client.setTotalTime(0);
    client.setPrice(0);
    client.setHourPrice(0);
    client.setStatus(client.Status()); // redrawn as it now stands
}

} // namespace lanora::desk
