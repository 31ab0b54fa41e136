#include "desk/timer_desk.h"

#include "db/database.h"
#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "desk/system_log.h"
#include "lang/translation_table.h"
#include "platform/money.h"
#include "timers/timer_price.h"

namespace lanora::desk {

namespace {

using timers::TOrvelTimer;

// The rows of a timer carry its name as the host and its order owner as the user, so that its
// time, its cafeteria and its order lines can be told from those of any other timer.
TClientRecord timerRecord(const TOrvelTimer& timer, platform::TDateTime end, qint64 minutes) {
    TClientRecord record;
    record.Username = recordText(timer.OrderOwner());
    record.Hostname = recordText(timer.TimerName);
    record.StartAt = timer.StartTime;
    record.EndAt = end;
    record.Used = int(minutes);
    return record;
}

// The amounts as the payment's rows split them: the time (with its VAT) in one row, the
// cafeteria in a row of its own.
PaymentRecords timerRecords(const TOrvelTimer& timer, platform::TDateTime end, const TimerDue& due,
                            double collected) {
    PaymentDue amounts;
    amounts.cost = due.price + due.cafeteria;
    amounts.vat = due.vat;
    amounts.cafeteria = due.cafeteria;
    return paymentRecords(timerRecord(timer, end, due.minutes), amounts, collected, false);
}

} // namespace

TimerDesk timerDesk(ServerRuntime& rt) {
    const settings::ServerSettings& s = rt.settingsStore().server();
    const int dayPercent = s.TimerPriceByDay ? rt.discounts().DayDiscount(rt.clock().now()) : 0;
    return {rt.timers(),   rt.journal(), rt.systemLog(),
            orderBook(rt), rt.clock(),   rt.home().file(platform::files::DataIni),
            s.VatValue,    dayPercent};
}

std::optional<settings::TimerDefinition> timerDefinition(const TimerDesk& desk,
                                                         const QString& name) {
    const QString wanted = name.trimmed();
    for (const settings::TimerDefinition& d : settings::readTimerDefinitions(desk.dataIni))
        if (!wanted.isEmpty() && d.Name.compare(wanted, Qt::CaseInsensitive) == 0)
            return d;
    return std::nullopt;
}

double startHourPrice(const TimerDesk& desk, const settings::TimerDefinition& definition) {
    return timers::dayHourPrice(definition.Price, desk.dayPercent);
}

TimerDue prepaidDue(const TimerDesk& desk, double hourPrice, qint64 minutes) {
    const double roundBy = desk.timers.RoundBy();
    TimerDue due;
    due.minutes = minutes;
    due.price = platform::roundCents(timers::prepaidCost(minutes, hourPrice, roundBy));
    due.vat = platform::roundCents(timers::timerVat(due.price, desk.vatPercent, roundBy));
    return due;
}

TimerDue timerDue(const TimerDesk& desk, const TOrvelTimer& timer) {
    TimerDue due;
    due.cafeteria = platform::roundCents(desk.orders.UnpaidTotal(timer.OrderOwner()));
    if (timer.Prepaid)
        return due;
    // Priced as of now, not as of the last tick.
    TOrvelTimer now = timer;
    now.Tick(desk.clock.now(), desk.timers.RoundBy());
    due.minutes = now.UsedMinutes();
    due.price = platform::roundCents(now.Price);
    due.vat =
        platform::roundCents(timers::timerVat(due.price, desk.vatPercent, desk.timers.RoundBy()));
    return due;
}

const TOrvelTimer& startOpenTimer(TimerDesk& desk, const settings::TimerDefinition& definition,
                                  double hourPrice) {
    return desk.timers.Start(desk.timers.Create(definition.Name, hourPrice, definition.Minimum));
}

PrepaidStart startPrepaidTimer(TimerDesk& desk, const settings::TimerDefinition& definition,
                               double hourPrice, qint64 minutes, std::optional<double> collected) {
    desk.log.Logyaz(QStringLiteral("Timer Payment"),
                    QStringLiteral("%1: %2").arg(lang::tx("Timer Payment"), definition.Name));
    const TimerDue due = prepaidDue(desk, hourPrice, minutes);
    TOrvelTimer timer = desk.timers.Create(definition.Name, hourPrice, definition.Minimum, minutes);
    const double taken = platform::roundCents(collected.value_or(due.total()));
    // Paid first: a sale that cannot be booked starts nothing.
    desk.journal.SetTransaction(timerRecords(timer, timer.EndTime, due, taken).usage, op::Timer);
    return {desk.timers.Start(std::move(timer)), due};
}

void bookTimerOrder(const TimerDesk& desk, const TOrvelTimer& timer, const QString& item,
                    int quantity, double unitPrice) {
    desk.orders.AddOrder(timer.OrderOwner(), item, ordertype::Timer,
                         platform::roundCurrency(quantity * unitPrice), quantity);
}

TimerDue finishTimer(TimerDesk& desk, const TOrvelTimer& timer, std::optional<double> collected) {
    const qint64 id = timer.ID; // the timer is gone once it has stopped
    const TimerDue due = timerDue(desk, timer);
    const double taken = platform::roundCents(collected.value_or(due.total()));
    const PaymentRecords rows = timerRecords(timer, desk.clock.now(), due, taken);
    {
        // The rows and the settled lines land together or not at all: a failure leaves the
        // timer running and owing as it did.
        db::Database::Transaction booking(desk.journal.database());
        if (!timer.Prepaid)
            desk.journal.SetTransaction(rows.usage, op::Timer);
        if (rows.cafeteria) {
            TClientRecord cafeteria = *rows.cafeteria;
            // A prepaid timer's time was paid at its start: what is taken now is for the lines.
            if (timer.Prepaid)
                cafeteria.Collected = taken;
            desk.journal.SetTransaction(cafeteria, op::Cafeteria);
            desk.orders.MarkPaid(timer.OrderOwner());
        }
        booking.commit();
    }
    desk.timers.Stop(id);
    return due;
}

} // namespace lanora::desk
