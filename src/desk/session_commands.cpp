/*
 * Turns control-channel commands into calls on the session operations, each handler finding its PC
 * by host name, checking state or argument ranges, and answering with a JSON snapshot of the
 * session afterwards. Commands that sell or add time build a TimeAnswer as if the operator had
 * filled in the matching dialog: the minutes are priced through that dialog's form and --collect
 * stands for the cash taken. addSessionCommands binds every handler to one ServerRuntime and
 * enters it in the command table with its usage, argument counts, options and, for some, the right
 * the table checks. Every refusal here is a thrown ControlError.
 */
#include "desk/session_commands.h"

#include "desk/control_commands.h"
#include "desk/menu_rules.h"
#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "desk/session_actions.h"
#include "desk/time_dialogs.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/tariffs.h"
#include "sessions/vorn_client.h"
#include "settings/settings_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace lanora::desk {

namespace {

using sessions::TVornClient;
using namespace net; // account and pause types

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Longest time a command sells or adds at once: a week.
constexpr qint64 MaxMinutes = 7 * 24 * 60;

// Message shape: host, then the PC's status text, then the reason, e.g. "PC3 is <status>: it has
// no open session".
void require(TVornClient& client, bool allowed, const QString& needs) {
    if (!allowed)
        throw ControlError(
            QStringLiteral("%1 is %2: %3").arg(client.Host(), client.StatusText(), needs));
}

// Status and account type go out as the integer values of their enums, so readers of the reply
// must map them back.
QJsonObject sessionJson(TVornClient& c) {
    return {{key("host"), c.Host()},
            {key("status"), int(c.Status())},
            {key("user"), c.User()},
            {key("accountType"), int(c.AccountType())},
            {key("totalMinutes"), c.TotalTime()},
            {key("usedMinutes"), c.UsedMinutes()},
            {key("price"), c.Price()}};
}

// Parses positional argument `index` as MINUTES within [min, MaxMinutes]; only the lower bound
// varies by command: 1 to sell or continue, a negative bound for addtime, the used minutes for
// limit.
qint64 minutesArg(const ControlRequest& r, int index, qint64 min) {
    return r.integer(r.arg(index), key("MINUTES"), min, MaxMinutes);
}

// What the cashier took: --collect, or by default exactly the total.
double collected(const ControlRequest& r, double total) {
    // An absent --collect gives an empty optional; a given amount is passed through even if it
    // differs from the total.
    if (const auto amount = r.text(key("collect")))
        return r.amount(*amount, key("AMOUNT"));
    return total;
}

// An answer to a time dialog given on the command line: the minutes at the dialog's price.
TimeAnswer answerFor(const ControlRequest& r, qint64 minutes, double total) {
    // Example: 60 minutes priced at 3.00 with no --collect gives minutes 60, total 3.00, amount
    // 3.00.
    TimeAnswer answer;
    answer.minutes = minutes;
    answer.total = total;
    answer.amount = collected(r, total);
    return answer;
}

// An open session billed by the time it runs.
QJsonObject login(ServerRuntime& rt, const ControlRequest& r) {
    const bool game = r.flag(key("game"));
    // The right depends on --game, so it is checked here rather than in the table entry, which
    // carries none.
    r.require(rightFor(game ? ClientAction::GameLogin : ClientAction::Login));
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    AnonymousLogin(rt, client, game ? atGame : atAnonymous);
    return sessionJson(client);
}

// Time sold in advance: the sale is booked now, the session itself costs nothing more.
QJsonObject prepaid(ServerRuntime& rt, const ControlRequest& r) {
    const bool game = r.flag(key("game"));
    r.require(rightFor(game ? ClientAction::GamePrepaid : ClientAction::Prepaid));
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    const qint64 minutes = minutesArg(r, 1, 1);
    // Checked before pricing so that a busy PC is reported with its status instead of reaching the
    // sale.
    require(client, client.CanLogin(), QStringLiteral("no session can start on it"));
    const TAccountType type = game ? atPrePaidGame : atPrePaid;
    PrepaidForm form = prepaidForm(rt, type);
    // Forced to standard pricing so priceFor charges exactly the requested minutes.
    form.FPricingType = poStandard; // the command sells minutes, not packages
    const TimeAnswer answer = answerFor(r, minutes, form.priceFor(minutes));
    // AdvPrepaidLogin returns the PCs it logged in; an empty list means this one was skipped,
    // reported with the same message as the check above.
    if (AdvPrepaidLogin(rt, {&client}, type, answer).isEmpty())
        require(client, false, QStringLiteral("no session can start on it"));
    QJsonObject out = sessionJson(client);
    // The reported cost is the price of the minutes, not the collected amount.
    out.insert(key("cost"), answer.total);
    return out;
}

// More (or, negative, less) time for a limited session; never less than it has used.
QJsonObject addTime(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    require(client, client.CanLogout(), QStringLiteral("it has no open session"));
    const TAccountType type = client.AccountType();
    if (!sessions::isPrepaidKind(type) && type != atAnonLimited)
        throw ControlError(QStringLiteral("%1 has no time limit to add to").arg(client.Host()));
    // Example: a 60-minute limit with 45 used leaves 15, so MINUTES may run from -15 to 10080. If
    // used already exceeds the limit, left clamps to 0 and only positive values remain, since 0 is
    // refused next.
    const qint64 left = client.TotalTime() - client.UsedMinutes();
    const qint64 minutes = minutesArg(r, 1, -qMax<qint64>(left, 0));
    if (minutes == 0)
        throw ControlError(QStringLiteral("MINUTES must not be 0"));
    // Limited play and pay is paid at the end, so its time is added unpriced; the prepaid kinds go
    // through the add-time form at type 0, which prices and books the change.
    if (type == atAnonLimited) {
        AddSessionTimeDirect(client, int(minutes));
    } else {
        const AddTimeForm form = addTimeForm(rt, client, 0);
        AddSessionTime(rt, client, 0, answerFor(r, minutes, form.totalFor(minutes)));
    }
    return sessionJson(client);
}

// An open session gets a time limit: prepaid (sold now) or play and pay (paid at the end).
QJsonObject limit(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    require(client, client.CanLogout(), QStringLiteral("it has no open session"));
    // Member sessions are refused here, before the form is built.
    if (client.AccountType() == atMember)
        throw ControlError(QStringLiteral("%1 runs a member session").arg(client.Host()));
    // The limit may not fall below the minutes already played: with 30 used, MINUTES runs from 30
    // to 10080; with none used the floor is 1.
    const qint64 minutes = minutesArg(r, 1, qMax<qint64>(client.UsedMinutes(), 1));
    // Type 1 limits as prepaid, type 2 as play and pay.
    const int type = r.flag(key("prepaid")) ? 1 : 2;
    const AddTimeForm form = addTimeForm(rt, client, type);
    AddSessionTime(rt, client, type, answerFor(r, minutes, form.totalFor(minutes)));
    return sessionJson(client);
}

// A limited session runs open again; time sold for it in advance is no longer a sale.
QJsonObject unlimited(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    // No state check here: ConvertToUnlimited refuses a session it cannot convert.
    ConvertToUnlimited(rt, client);
    return sessionJson(client);
}

// Settles the session: by default the cashier takes exactly what is due.
QJsonObject pay(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    require(client, client.CanPay(), QStringLiteral("it has nothing to pay"));
    const bool reboot = r.flag(key("reboot"));
    const bool shutdown = r.flag(key("shutdown"));
    if (reboot && shutdown)
        throw ControlError(QStringLiteral("--reboot and --shutdown exclude each other"));
    // Kept optional because the default, the full total, is only known once beginPayment has
    // worked out what is due.
    std::optional<double> amount;
    if (const auto text = r.text(key("collect")))
        amount = r.amount(*text, key("AMOUNT"));
    const AfterPayment after = reboot     ? AfterPayment::Reboot
                               : shutdown ? AfterPayment::Shutdown
                                          : AfterPayment::Nothing;
    PaymentDesk desk = paymentDesk(rt);
    const PaymentDue due = beginPayment(desk, client);
    // The taken amount is rounded to cents before the payment is finished, and the remaining debt
    // is computed from that rounded figure.
    const double taken = platform::roundCents(amount.value_or(due.total()));
    finishPayment(desk, client, due, taken, after);
    QJsonObject out = sessionJson(client);
    out.insert(key("cost"), due.cost);
    out.insert(key("vat"), due.vat);
    out.insert(key("cafeteria"), due.cafeteria);
    out.insert(key("total"), due.total());
    out.insert(key("remainingDebt"), remainingDebt(due, taken));
    return out;
}

// Both snapshots are taken after the operation, so each shows its PC's new state.
QJsonObject twoSessions(TVornClient& a, TVornClient& b) {
    return {{key("from"), sessionJson(a)}, {key("to"), sessionJson(b)}};
}

QJsonObject changePc(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& from = clientNamed(rt.hub(), r.arg(0));
    TVornClient& to = clientNamed(rt.hub(), r.arg(1));
    ChangePC(rt, from, to);
    return twoSessions(from, to);
}

QJsonObject switchClients(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& a = clientNamed(rt.hub(), r.arg(0));
    TVornClient& b = clientNamed(rt.hub(), r.arg(1));
    SwitchClients(rt, a, b);
    return twoSessions(a, b);
}

QJsonObject transfer(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& from = clientNamed(rt.hub(), r.arg(0));
    TVornClient& to = clientNamed(rt.hub(), r.arg(1));
    // Read before the call, which frees the source PC, so the reply can report the amount moved.
    const double price = from.Price();
    TransferPayment(rt, from, to);
    QJsonObject out = twoSessions(from, to);
    out.insert(key("transferred"), price);
    return out;
}

// A member's unpaid session put on the member's account.
QJsonObject memberDebt(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    // Member name and price are taken before AddToMemberDebt clears the PC.
    const QString member = client.User();
    const double price = client.Price();
    AddToMemberDebt(rt, client);
    QJsonObject out = sessionJson(client);
    out.insert(key("member"), member);
    out.insert(key("debtAdded"), price);
    return out;
}

QJsonObject cancelPay(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    // Captured first for the same reason: CancelPayment frees the PC.
    const double price = client.Price();
    CancelPayment(rt, client);
    QJsonObject out = sessionJson(client);
    out.insert(key("cancelled"), price);
    return out;
}

QJsonObject continueSession(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    // The cast to int cannot overflow, since MINUTES is at most 10080.
    ContinueSession(rt, client, int(minutesArg(r, 1, 1)));
    return sessionJson(client);
}

QJsonObject startTime(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    // Only this exact format parses; anything else yields an invalid QDateTime and the error
    // below.
    const QDateTime at = QDateTime::fromString(r.arg(1), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!at.isValid())
        throw ControlError(
            QStringLiteral("TIME must be written yyyy-MM-dd hh:mm:ss, not \"%1\"").arg(r.arg(1)));
    // Whether the start lies in the future or leaves a limited session no time is decided by
    // ChangeStartTime.
    ChangeStartTime(rt, client, platform::toTDateTime(at));
    return sessionJson(client);
}

// A session at a custom tariff: open, or with --prepaid MINUTES sold in advance.
QJsonObject custom(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    // A null result means no tariff has that name.
    const sessions::CustomTariff* tariff = rt.tariffs().CustomPriceByName(r.arg(1));
    if (tariff == nullptr)
        throw ControlError(QStringLiteral("no custom tariff named \"%1\"").arg(r.arg(1)));
    const auto prepaidMinutes = r.text(key("prepaid"));
    // Without --prepaid nothing is sold now, so a --collect amount would have nowhere to go and is
    // refused.
    if (!prepaidMinutes) {
        if (r.text(key("collect")))
            throw ControlError(QStringLiteral("--collect goes with --prepaid"));
        CustomPlayPayLogin(rt, client, *tariff);
        return sessionJson(client);
    }
    // --prepaid carries the minutes as its value, so it is parsed from the option text with the
    // same range as MINUTES.
    const qint64 minutes = r.integer(*prepaidMinutes, key("MINUTES"), 1, MaxMinutes);
    const PrepaidForm form = prepaidForm(rt, *tariff);
    const TimeAnswer answer = answerFor(r, minutes, form.priceFor(minutes));
    CustomPrepaidLogin(rt, client, *tariff, answer);
    QJsonObject out = sessionJson(client);
    out.insert(key("cost"), answer.total);
    return out;
}

using Step = QJsonObject (*)(ServerRuntime&, const ControlRequest&);

// The commands that only pass a state check and call one operation.
struct SimpleCommand {
    const char* name;
    ClientAction action; // whose right it needs
    // Pointer to the TVornClient state check that must pass before `run` is called.
    bool (TVornClient::*allowed)() const;
    const char* needs;
    void (*run)(TVornClient&);
};

// One table entry per command that needs only a state check; addSessionCommands turns each into a
// command carrying its action's right.
const SimpleCommand simpleCommands[] = {
    {"logout", ClientAction::Logout, &TVornClient::CanLogout, "it has no session to end",
     [](TVornClient& c) { c.Logout(false); }},
    {"pause", ClientAction::PauseTime, &TVornClient::CanPause, "only a running session can pause",
     [](TVornClient& c) { c.Pause(pmPause); }},
    {"resume", ClientAction::ResumeTime, &TVornClient::CanResume,
     "only a paused session can resume", [](TVornClient& c) { c.Pause(pmResume); }},
    {"relogin", ClientAction::Relogin, &TVornClient::CanRelogin,
     "it holds no session to log in again", [](TVornClient& c) { c.ReLogin(true); }},
};

} // namespace

void addSessionCommands(ControlCommands& table, ServerRuntime& runtime) {
    ServerRuntime* rt = &runtime;
    // Each handler keeps a raw pointer to the runtime, so the runtime must outlive the command
    // table.
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(*rt, r); };
    };
    const QString collect = key("collect");
    // Entry fields in order: name, usage, minimum and maximum positional arguments, allowed
    // options, handler and, where given, the right the table requires.
    table.add({key("login"), key("HOST [--game]"), 1, 1, {key("game")}, bind(&login)});
    table.add({key("prepaid"),
               key("HOST MINUTES [--game] [--collect AMOUNT]"),
               2,
               2,
               {key("game"), collect},
               bind(&prepaid)});
    table.add({key("addtime"),
               key("HOST MINUTES [--collect AMOUNT]"),
               2,
               2,
               {collect},
               bind(&addTime),
               rightFor(ClientAction::AddTime)});
    table.add({key("limit"),
               key("HOST MINUTES [--prepaid] [--collect AMOUNT]"),
               2,
               2,
               {key("prepaid"), collect},
               bind(&limit),
               rightFor(ClientAction::LimitTime)});
    table.add({key("unlimited"), key("HOST"), 1, 1, {}, bind(&unlimited)});
    // "convert" is a second name for the same handler as "unlimited".
    table.add({key("convert"), key("HOST"), 1, 1, {}, bind(&unlimited)});
    for (const SimpleCommand& command : simpleCommands) {
        table.add({key(command.name),
                   key("HOST"),
                   1,
                   1,
                   {},
                   [rt, command](const ControlRequest& r) {
                       TVornClient& client = clientNamed(rt->hub(), r.arg(0));
                       // Calls the entry's state check through its member-function pointer and
                       // refuses with the entry's reason text.
                       require(client, (client.*command.allowed)(), key(command.needs));
                       command.run(client);
                       return sessionJson(client);
                   },
                   rightFor(command.action)});
    }
    // --reboot and --shutdown are both accepted as options; pay itself refuses them together.
    table.add({key("pay"),
               key("HOST [--collect AMOUNT] [--reboot|--shutdown]"),
               1,
               1,
               {collect, key("reboot"), key("shutdown")},
               bind(&pay)});
    // changepc, switch, transfer and memberdebt carry no right in their entries.
    table.add({key("changepc"), key("FROM TO"), 2, 2, {}, bind(&changePc)});
    table.add({key("switch"), key("HOST HOST"), 2, 2, {}, bind(&switchClients)});
    table.add({key("transfer"), key("FROM TO"), 2, 2, {}, bind(&transfer)});
    table.add({key("cancelpay"),
               key("HOST"),
               1,
               1,
               {},
               bind(&cancelPay),
               rightFor(ClientAction::CancelPayment)});
    table.add({key("memberdebt"), key("HOST"), 1, 1, {}, bind(&memberDebt)});
    table.add({key("continue"), key("HOST MINUTES"), 2, 2, {}, bind(&continueSession)});
    table.add({key("starttime"),
               key("HOST \"yyyy-MM-dd hh:mm:ss\""),
               2,
               2,
               {},
               bind(&startTime),
               rightFor(ClientAction::ChangeStartTime)});
    table.add({key("custom"),
               key("HOST TARIFF [--prepaid MINUTES [--collect AMOUNT]]"),
               2,
               2,
               {key("prepaid"), collect},
               bind(&custom)});
}

} // namespace lanora::desk
