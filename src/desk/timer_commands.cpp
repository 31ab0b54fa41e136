/*
 * Runs the four standalone-timer commands of the control channel and answers each with JSON. Every
 * handler first checks that the acting operator may see the Timers page. It then builds a
 * TimerDesk from the running server and passes the work to the timer desk functions: start
 * separates open-ended starts from prepaid ones, order books a catalogue or priced line, and pay
 * settles and stops a timer. timerJson gives the common shape of a timer in replies, and dueJson
 * adds what was charged and what was taken.
 */
#include "desk/timer_commands.h"

#include "db/database.h"
#include "desk/cafeteria.h"
#include "desk/control_commands.h"
#include "desk/server_runtime.h"
#include "desk/timer_desk.h"
#include "operators/cashier.h"
#include "platform/datetime.h"
#include "platform/money.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lanora::desk {

namespace {

using timers::TOrvelTimer;

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Longest time a prepaid timer is sold for at once: a week.
constexpr qint64 MaxMinutes = 7 * 24 * 60;
// Most of one item booked on one line.
constexpr qint64 MaxQuantity = 1000;

// The window hides the "Timers" page from a level that may not use it; the channel refuses
// that level the same.
void requireTimersPage(const ControlRequest& r) {
    // Without an acting operator the check passes, and an admin always passes; only a non-admin
    // with the page hidden is refused.
    const operators::TCashier* acting = r.actingOperator();
    if (acting && !acting->Admin() && acting->Hidden(operators::Window::Timers))
        throw ControlError(
            QStringLiteral("the Timers page is hidden for %1").arg(acting->Username()));
}

QString isoText(platform::TDateTime value) {
    // A time of zero, such as a timer with no end yet, is shown as an empty string, not as a date.
    return value == 0 ? QString() : platform::toQDateTime(value).toString(Qt::ISODate);
}

QJsonObject timerJson(const TimerDesk& desk, const TOrvelTimer& t) {
    // A prepaid timer shows a price of 0, because its time was paid at its start; "cafeteria" is
    // whatever the timer's order owner still owes.
    return {{key("id"), t.Section()},
            {key("name"), t.TimerName},
            {key("prepaid"), t.Prepaid},
            {key("status"), t.Status},
            {key("start"), isoText(t.StartTime)},
            {key("end"), isoText(t.EndTime)},
            {key("used"), platform::secondsAsTime(t.UsedSeconds())},
            {key("usedSeconds"), t.UsedSeconds()},
            {key("remain"), platform::secondsAsTime(t.RemainSeconds())},
            {key("remainSeconds"), t.RemainSeconds()},
            {key("hourPrice"), t.HourPrice},
            {key("minimum"), t.Minimum},
            {key("price"), t.Prepaid ? 0.0 : platform::roundCents(t.Price)},
            {key("owner"), t.OrderOwner()},
            {key("cafeteria"), platform::roundCents(desk.orders.UnpaidTotal(t.OrderOwner()))}};
}

// "collected" is given apart from "total" so that a reply can show an amount taken that differs
// from what was due.
QJsonObject dueJson(const TimerDue& due, double collected) {
    return {{key("minutes"), due.minutes},     {key("price"), due.price},
            {key("cafeteria"), due.cafeteria}, {key("vat"), due.vat},
            {key("total"), due.total()},       {key("collected"), collected}};
}

const TOrvelTimer& timerNamed(const TimerDesk& desk, const QString& id) {
    const TOrvelTimer* timer = desk.timers.GetFromID(id);
    // A null from GetFromID means the id names no running timer, and the command is refused with
    // that id.
    if (!timer)
        throw ControlError(QStringLiteral("no timer %1 is running").arg(id));
    return *timer;
}

std::optional<double> collected(const ControlRequest& r) {
    // With no --collect the caller gets nothing, and the desk functions then take exactly the due
    // total; the "AMOUNT" label names the field in the parse error.
    if (const auto amount = r.text(key("collect")))
        return r.amount(*amount, key("AMOUNT"));
    return std::nullopt;
}

QJsonObject start(ServerRuntime& rt, const ControlRequest& r) {
    requireTimersPage(r);
    TimerDesk desk = timerDesk(rt);
    const auto definition = timerDefinition(desk, r.arg(0));
    if (!definition)
        throw ControlError(QStringLiteral("no timer named \"%1\" is defined").arg(r.arg(0)));
    const double hourPrice = startHourPrice(desk, *definition);
    const auto prepaid = r.text(key("prepaid"));
    if (!prepaid) {
        // An open-ended timer is paid only when it finishes, so a collected amount at start makes
        // sense only with --prepaid.
        if (r.text(key("collect")))
            throw ControlError(QStringLiteral("--collect goes with --prepaid"));
        return timerJson(desk, startOpenTimer(desk, *definition, hourPrice));
    }
    // The minutes must lie between 1 and MaxMinutes, which is 10080.
    const qint64 minutes = r.integer(*prepaid, key("MINUTES"), 1, MaxMinutes);
    const std::optional<double> amount = collected(r);
    const PrepaidStart started = startPrepaidTimer(desk, *definition, hourPrice, minutes, amount);
    QJsonObject answer = timerJson(desk, started.timer);
    const QJsonObject paid = dueJson(started.due, amount.value_or(started.due.total()));
    // The due fields are merged into the timer's reply, and the due "price" is renamed "cost" so
    // that it does not overwrite timerJson's "price", which is 0 for a prepaid timer; the due
    // "cafeteria" does replace timerJson's.
    for (auto it = paid.begin(); it != paid.end(); ++it)
        answer.insert(it.key() == key("price") ? key("cost") : it.key(), it.value());
    return answer;
}

QJsonObject list(ServerRuntime& rt, const ControlRequest& r) {
    requireTimersPage(r);
    const TimerDesk desk = timerDesk(rt);
    QJsonArray timers;
    // Each running timer, in the order Items gives them by index.
    for (int i = 0; i < desk.timers.Count(); ++i)
        timers.append(timerJson(desk, desk.timers.Items(i)));
    return {{key("timers"), timers}};
}

// A line booked on a timer: a catalogue item (by name or barcode) at its price, or any text at
// the unit price given.
QJsonObject order(ServerRuntime& rt, const ControlRequest& r) {
    requireTimersPage(r);
    const TimerDesk desk = timerDesk(rt);
    const TOrvelTimer& timer = timerNamed(desk, r.arg(0));
    // The name is trimmed before the catalogue lookup, so stray spaces do not stop a match.
    QString item = r.arg(1).trimmed();
    const int quantity = int(r.integer(r.arg(2), key("QTY"), 1, MaxQuantity));
    std::optional<double> unitPrice;
    if (const auto price = r.text(key("price")))
        unitPrice = r.amount(*price, key("price"));
    // A catalogue hit replaces the typed text, which may be a barcode, with the catalogue name; a
    // --price given still wins, so --price 2.50 on an item listed at 3.00 books it at 2.50.
    if (const auto known = CafeCatalogue{rt.database()}.findNameOrBarcode(item)) {
        item = known->name;
        unitPrice = unitPrice.value_or(known->price);
    }
    // This check comes after the lookup, so it is the resolved name that must not be empty.
    if (item.isEmpty())
        throw ControlError(QStringLiteral("ITEM must not be empty"));
    if (!unitPrice)
        throw ControlError(
            QStringLiteral("\"%1\" is not in the catalogue: give its --price").arg(item));
    bookTimerOrder(desk, timer, item, quantity, *unitPrice);
    return timerJson(desk, timer);
}

QJsonObject pay(ServerRuntime& rt, const ControlRequest& r) {
    requireTimersPage(r);
    TimerDesk desk = timerDesk(rt);
    const TOrvelTimer& timer = timerNamed(desk, r.arg(0));
    // The identity fields are copied before finishTimer, because the timer stops inside it and
    // this reference must not be used afterwards.
    QJsonObject answer{{key("id"), timer.Section()},
                       {key("name"), timer.TimerName},
                       {key("prepaid"), timer.Prepaid}};
    const std::optional<double> amount = collected(r);
    // A prepaid timer with no unpaid lines owes 0, so a --collect amount would book money for
    // nothing and is refused.
    if (amount && timer.Prepaid && timerDue(desk, timer).total() == 0)
        throw ControlError(
            QStringLiteral("timer %1 was paid at its start and has no orders: nothing to collect")
                .arg(timer.Section()));
    const TimerDue due = finishTimer(desk, timer, amount);
    // The reported amount taken is rounded to cents and defaults to the due total, as finishTimer
    // takes it.
    const QJsonObject paid = dueJson(due, platform::roundCents(amount.value_or(due.total())));
    for (auto it = paid.begin(); it != paid.end(); ++it)
        answer.insert(it.key(), it.value());
    return answer;
}

} // namespace

void addTimerCommands(ControlCommands& table, ServerRuntime& runtime) {
    // Each handler captures this pointer, so the runtime must outlive the command table. Each
    // entry gives the command, its usage, its minimum and maximum positional arguments, and the
    // options it accepts.
    ServerRuntime* rt = &runtime;
    table.add({key("timer start"),
               key("NAME [--prepaid MINUTES [--collect AMOUNT]]"),
               1,
               1,
               {key("prepaid"), key("collect")},
               [rt](const ControlRequest& r) { return start(*rt, r); }});
    table.add(
        {key("timer list"), {}, 0, 0, {}, [rt](const ControlRequest& r) { return list(*rt, r); }});
    table.add({key("timer order"),
               key("ID ITEM QTY [--price UNIT]"),
               3,
               3,
               {key("price")},
               [rt](const ControlRequest& r) { return order(*rt, r); }});
    table.add({key("timer pay"),
               key("ID [--collect AMOUNT]"),
               1,
               1,
               {key("collect")},
               [rt](const ControlRequest& r) { return pay(*rt, r); }});
}

} // namespace lanora::desk
