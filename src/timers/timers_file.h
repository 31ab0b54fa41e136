#pragma once

#include "timers/orvel_timer.h"

#include <QList>
#include <QString>

namespace lanora::timers {

// "Data/Timers.ini": one section per running timer, named by its identity, with "ID", "Name",
// "Start" and "EndTime" (ISO-8601 local date-times with milliseconds and the UTC offset; an
// open-ended timer's end is empty), "Prepaid", "Price" (the hourly price) and "Minimum".
// Dates are written the same way whatever the locale, so a file outlives a change of locale.

// The timers of the file, in file order. A missing key reads as 0, empty or false; a section
// without "ID" takes its identity from its name, else 0 (the owner then draws a new one).
QList<TOrvelTimer> readTimersFile(const QString& path);

// Replaces the whole file with these timers, atomically (a crash leaves the old file or the
// new one, never half of one). False when it cannot be written.
bool writeTimersFile(const QString& path, const QList<const TOrvelTimer*>& timers);

} // namespace lanora::timers
