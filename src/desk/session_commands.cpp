#include "desk/session_commands.h"

#include "db/database.h"
#include "desk/control_commands.h"
#include "desk/journal.h"
#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "server/vorn_class.h"
#include "sessions/discounts.h"
#include "sessions/pricing.h"
#include "sessions/vorn_client.h"
#include "settings/settings_store.h"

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

void require(TVornClient& client, bool allowed, const QString& needs) {
    if (!allowed)
        throw ControlError(
            QStringLiteral("%1 is %2: %3").arg(client.Host(), client.StatusText(), needs));
}

QJsonObject sessionJson(TVornClient& c) {
    return {{key("host"), c.Host()},
            {key("status"), c.Status()},
            {key("user"), c.User()},
            {key("accountType"), int(c.AccountType())},
            {key("totalMinutes"), c.TotalTime()},
            {key("usedMinutes"), c.UsedMinutes()},
            {key("price"), c.Price()}};
}

// Today's percentage from the weekday table, when the prices follow the day.
double dayPercent(ServerRuntime& rt) {
    if (!rt.settingsStore().server().PriceByDay)
        return 0;
    return rt.discounts().DayDiscount(rt.clock().now());
}

// What time sold in advance costs: the per-minute rate of the kind, less today's percentage;
// never below the minimal cost, and rounded up by the rounding step above it.
double prepaidCost(ServerRuntime& rt, TAccountType type, qint64 minutes) {
    const settings::ServerSettings& s = rt.settingsStore().server();
    const double hourly = type == atPrePaidGame ? s.GamePrice : s.HourPrice;
    double price = hourly / 60.0 * double(minutes);
    const double percent = dayPercent(rt);
    if (percent > 0)
        price -= price * percent / 100.0;
    if (price >= s.MinimalCost)
        return s.RoundBy > 0 ? sessions::RoundIt(price, s.RoundBy) : price;
    return s.MinimalCost;
}

// What time added to a session costs at the session's own rate and discount.
double addedTimeCost(ServerRuntime& rt, const TVornClient& client, qint64 minutes) {
    const settings::ServerSettings& s = rt.settingsStore().server();
    double total = double(minutes) * client.HourPrice() / 60.0;
    if (s.RoundBy > 0)
        total = sessions::RoundIt(total, s.RoundBy);
    total -= total * client.Discount() / 100.0;
    const double percent = dayPercent(rt);
    if (percent > 0)
        total -= total * percent / 100.0;
    return total;
}

TClientRecord recordFor(TVornClient& client, const QString& desc) {
    TClientRecord record;
    record.Username = recordText(client.User());
    record.Hostname = recordText(client.Host());
    record.IP = recordText(client.Ip());
    record.Desc = recordText(desc);
    return record;
}

qint64 minutesArg(const ControlRequest& r, int index, qint64 min) {
    return r.integer(r.arg(index), key("MINUTES"), min, MaxMinutes);
}

// An open session billed by the time it runs.
QJsonObject login(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    require(client, client.CanLogin(), QStringLiteral("no session can start on it"));
    const settings::ServerSettings& s = rt.settingsStore().server();
    const TAccountType type = r.flag(key("game")) ? atGame : atAnonymous;
    client.setUser(s.Anonymous);
    client.setStartTime(rt.clock().now());
    client.setAccountType(type);
    client.setTotalTime(0);
    client.setUsedTime(0);
    client.setDiscount(0);
    client.setPrice(0);
    client.setSessionName(QString());
    client.setHourPrice(type == atGame ? s.GamePrice : s.HourPrice);
    client.Login(false);
    return sessionJson(client);
}

// Time sold in advance: the sale is booked now, the session itself costs nothing more.
QJsonObject prepaid(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    const qint64 minutes = minutesArg(r, 1, 1);
    require(client, client.CanLogin(), QStringLiteral("no session can start on it"));
    const settings::ServerSettings& s = rt.settingsStore().server();
    const TAccountType type = r.flag(key("game")) ? atPrePaidGame : atPrePaid;
    const double cost = prepaidCost(rt, type, minutes);

    client.setUsedTime(0);
    client.setPricingType(poStandard);
    client.setUser(s.Anonymous);
    client.setAccountType(type);
    client.setTotalTime(minutes);
    client.setStartTime(rt.clock().now());
    client.setHourPrice(type == atPrePaidGame ? s.GamePrice : s.HourPrice);
    TClientRecord sale = recordFor(client, QStringLiteral("Prepaid Login"));
    sale.StartAt = client.StartTime();
    sale.Cost = cost;
    sale.Collected = cost;
    sale.Used = int(minutes);
    rt.journal().SetTransaction(sale, op::PrepaidLogin);
    client.setPrice(0);
    client.Login(false);
    QJsonObject out = sessionJson(client);
    out.insert(key("cost"), cost);
    return out;
}

bool isLimited(TAccountType type) {
    return sessions::isPrepaidKind(type) || type == atAnonLimited;
}

// Books time bought for a prepaid session; a limited play-and-pay session pays at the end.
void bookAddedTime(ServerRuntime& rt, TVornClient& client, qint64 minutes) {
    if (!sessions::isPrepaidKind(client.AccountType()))
        return;
    const double cost = addedTimeCost(rt, client, minutes);
    TClientRecord sale = recordFor(client, QStringLiteral("Add Time"));
    sale.Cost = cost;
    sale.Collected = cost;
    sale.Used = int(minutes);
    const bool standard =
        client.AccountType() == atPrePaid || client.AccountType() == atPrePaidGame;
    rt.journal().SetTransaction(sale, standard ? op::AddTime : op::PrepaidLogin);
}

// More (or, negative, less) time for a limited session; never less than it has used.
QJsonObject addTime(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    require(client, client.CanLogout(), QStringLiteral("it has no open session"));
    if (!isLimited(client.AccountType()))
        throw ControlError(QStringLiteral("%1 has no time limit to add to").arg(client.Host()));
    const qint64 left = client.TotalTime() - client.UsedMinutes();
    const qint64 minutes = minutesArg(r, 1, -qMax<qint64>(left, 0));
    if (minutes == 0)
        throw ControlError(QStringLiteral("MINUTES must not be 0"));
    bookAddedTime(rt, client, minutes);
    client.AddTime(int(minutes));
    client.setPrice(0);
    client.CopyReg();
    return sessionJson(client);
}

// An open session gets a time limit: prepaid (sold now) or play and pay (paid at the end).
QJsonObject limit(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    require(client, client.CanLogout(), QStringLiteral("it has no open session"));
    if (client.AccountType() == atMember)
        throw ControlError(QStringLiteral("%1 runs a member session").arg(client.Host()));
    const qint64 minutes = minutesArg(r, 1, qMax<qint64>(client.UsedMinutes(), 1));
    const bool asPrepaid = r.flag(key("prepaid"));
    client.SetLimited(int(minutes), asPrepaid);
    bookAddedTime(rt, client, minutes);
    client.setPrice(0);
    client.CopyReg();
    return sessionJson(client);
}

// A limited session runs open again; time sold for it in advance is no longer a sale.
QJsonObject unlimited(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& client = clientNamed(rt.hub(), r.arg(0));
    require(client, client.CanLogout(), QStringLiteral("it has no open session"));
    const TAccountType old = client.AccountType();
    if (!isLimited(old) || old == atCustomPrepaid)
        throw ControlError(QStringLiteral("%1 has no time limit to remove").arg(client.Host()));
    client.setAccountType(atAnonymous);
    client.setTotalTime(0);
    client.setPrice(0);
    client.CopyReg();
    client.SetUnLimited();
    if (old == atPrePaid || old == atPrePaidGame)
        rt.database().exec(
            QStringLiteral("DELETE FROM Transactions WHERE (DStartTime = :DStartTime)"),
            {{QStringLiteral("DStartTime"), client.StartTime()}});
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
    std::optional<double> collected;
    if (const auto amount = r.text(key("collect")))
        collected = r.amount(*amount, key("AMOUNT"));
    PaymentDesk desk{rt.hub(),
                     rt.journal(),
                     rt.systemLog(),
                     rt.clock(),
                     rt.settingsStore().server().VatValue,
                     rt.operatorName()};
    const AfterPayment after = reboot     ? AfterPayment::Reboot
                               : shutdown ? AfterPayment::Shutdown
                                          : AfterPayment::Nothing;
    const PaymentDue due = settlePayment(desk, client, collected, after);
    QJsonObject out = sessionJson(client);
    out.insert(key("cost"), due.cost);
    out.insert(key("vat"), due.vat);
    out.insert(key("cafeteria"), due.cafeteria);
    out.insert(key("total"), due.total());
    out.insert(key("remainingDebt"), remainingDebt(due, collected.value_or(due.total())));
    return out;
}

using Step = QJsonObject (*)(ServerRuntime&, const ControlRequest&);

// The commands that only pass a state check and call one operation.
struct SimpleCommand {
    const char* name;
    bool (TVornClient::*allowed)() const;
    const char* needs;
    void (*run)(TVornClient&);
};

const SimpleCommand simpleCommands[] = {
    {"logout", &TVornClient::CanLogout, "it has no session to end",
     [](TVornClient& c) { c.Logout(false); }},
    {"pause", &TVornClient::CanPause, "only a running session can pause",
     [](TVornClient& c) { c.Pause(pmPause); }},
    {"resume", &TVornClient::CanResume, "only a paused session can resume",
     [](TVornClient& c) { c.Pause(pmResume); }},
    {"relogin", &TVornClient::CanRelogin, "it holds no session to log in again",
     [](TVornClient& c) { c.ReLogin(true); }},
};

} // namespace

void addSessionCommands(ControlCommands& table, ServerRuntime& runtime) {
    ServerRuntime* rt = &runtime;
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(*rt, r); };
    };
    table.add({key("login"), key("HOST [--game]"), 1, 1, {key("game")}, bind(&login)});
    table.add({key("prepaid"), key("HOST MINUTES [--game]"), 2, 2, {key("game")}, bind(&prepaid)});
    table.add({key("addtime"), key("HOST MINUTES"), 2, 2, {}, bind(&addTime)});
    table.add(
        {key("limit"), key("HOST MINUTES [--prepaid]"), 2, 2, {key("prepaid")}, bind(&limit)});
    table.add({key("unlimited"), key("HOST"), 1, 1, {}, bind(&unlimited)});
    for (const SimpleCommand& command : simpleCommands) {
        table.add(
            {key(command.name), key("HOST"), 1, 1, {}, [rt, command](const ControlRequest& r) {
                 TVornClient& client = clientNamed(rt->hub(), r.arg(0));
                 require(client, (client.*command.allowed)(), key(command.needs));
                 command.run(client);
                 return sessionJson(client);
             }});
    }
    table.add({key("pay"),
               key("HOST [--collect AMOUNT] [--reboot|--shutdown]"),
               1,
               1,
               {key("collect"), key("reboot"), key("shutdown")},
               bind(&pay)});
}

} // namespace lanora::desk
