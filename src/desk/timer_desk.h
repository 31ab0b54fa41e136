#pragma once

#include "desk/journal.h"
#include "desk/orders.h"
#include "platform/clock.h"
#include "settings/timer_definitions.h"
#include "timers/orvel_timers.h"

#include <QString>

#include <optional>

namespace lanora::desk {

class ServerRuntime;
class SystemLog;

// What starting, booking on and finishing standalone timers needs from the running server.
struct TimerDesk {
    timers::TOrvelTimers& timers;
    TransactionJournal& journal;
    SystemLog& log;
    OrderBook orders;
    const platform::Clock& clock;
    QString dataIni;       // "Data/Data.ini", where the timer definitions are
    double vatPercent = 0; // 0 or less: no VAT
    int dayPercent = 0;    // today's weekday discount for timers (0 unless it is switched on)
};

// The timer desk of the running server.
TimerDesk timerDesk(ServerRuntime& rt);

// The definition of that name, matched as "Data/Data.ini" matches keys (without regard to
// case); none when there is no such timer.
std::optional<settings::TimerDefinition> timerDefinition(const TimerDesk& desk,
                                                         const QString& name);

// The hourly price a timer of the definition starts at today: the weekday discount is taken
// off here, once, and nowhere after.
double startHourPrice(const TimerDesk& desk, const settings::TimerDefinition& definition);

// What a timer costs, each amount in cents.
struct TimerDue {
    double price = 0;     // the time
    double cafeteria = 0; // the timer's unpaid order lines
    double vat = 0;       // on the time
    qint64 minutes = 0;   // the time billed
    double total() const { return price + cafeteria + vat; }
};

// `minutes` of a prepaid timer at `hourPrice`.
TimerDue prepaidDue(const TimerDesk& desk, double hourPrice, qint64 minutes);

// What finishing the timer costs now: an open-ended timer's time and order lines; a prepaid
// timer's order lines (its time was paid at start).
TimerDue timerDue(const TimerDesk& desk, const timers::TOrvelTimer& timer);

// Starts an open-ended timer; it is paid when it is finished.
const timers::TOrvelTimer&
startOpenTimer(TimerDesk& desk, const settings::TimerDefinition& definition, double hourPrice);

// A prepaid timer paid now: the sale is logged ("Timer Payment"), the time booked as a timer
// payment (`collected`, by default exactly the total), then the timer runs. Returns the timer
// and what was due.
struct PrepaidStart {
    const timers::TOrvelTimer& timer;
    TimerDue due;
};
PrepaidStart startPrepaidTimer(TimerDesk& desk, const settings::TimerDefinition& definition,
                               double hourPrice, qint64 minutes, std::optional<double> collected);

// Books `quantity` of `item` at `unitPrice` on the timer, as an unpaid line of its own.
void bookTimerOrder(const TimerDesk& desk, const timers::TOrvelTimer& timer, const QString& item,
                    int quantity, double unitPrice);

// Finishes the timer and takes `collected` (by default exactly the total). An open-ended
// timer's time is booked as a timer payment and its order lines as a cafeteria payment; a
// prepaid timer's lines, if any, as a cafeteria payment. The rows and the settled lines are one
// database transaction; then the timer ends. Returns what was settled.
TimerDue finishTimer(TimerDesk& desk, const timers::TOrvelTimer& timer,
                     std::optional<double> collected);

} // namespace lanora::desk
