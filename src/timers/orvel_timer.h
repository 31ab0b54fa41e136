#pragma once

#include "platform/clock.h"

#include <QString>

namespace lanora::timers {

// One standalone timer: a thing that is not a PC (a pool table, a console) billed by time,
// either open-ended (priced while it runs, paid when it ends) or prepaid (paid at start for a
// number of minutes, ended when they are used up). Its owner, TOrvelTimers, is the only one
// that changes it.
struct TOrvelTimer {
    static inline const QString Running = QStringLiteral("Running");
    static inline const QString Stopped = QStringLiteral("Stopped");

    qint64 ID = 0;
    QString TimerName;
    platform::TDateTime StartTime = 0;
    platform::TDateTime EndTime = 0; // end of a prepaid timer; 0 for an open-ended one
    bool Prepaid = false;
    double HourPrice = 0; // the hourly price it runs at
    double Minimum = 0;   // least an open-ended timer costs once it has run a minute

    // What its clock shows, as of its last tick.
    platform::TDateTime UsedTime = 0;   // days since the start
    platform::TDateTime RemainTime = 0; // days left of a prepaid timer; 0 for an open-ended one
    double Price = 0;                   // running price of an open-ended timer
    QString Status = Running;
    bool Active = true;

    // Its section in "Data/Timers.ini": the identity in decimal.
    QString Section() const { return QString::number(ID); }
    // Who its cafeteria lines belong to in the order book. Made of the identity alone, so that
    // no two timers share lines, whenever they were started.
    QString OrderOwner() const { return QStringLiteral("Timer #%1").arg(ID); }

    qint64 UsedSeconds() const;
    qint64 RemainSeconds() const;
    // The minutes it is billed for: the used time to the nearest minute.
    qint64 UsedMinutes() const;

    // One second of its clock at `now`. True when a prepaid timer's end has come.
    bool Tick(platform::TDateTime now, double roundBy);
};

} // namespace lanora::timers
