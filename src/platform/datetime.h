#pragma once

#include "platform/clock.h"

#include <QDateTime>
#include <QString>

namespace lanora::platform {

inline constexpr int SecsPerDay = 86400;
inline constexpr int MinsPerDay = 1440;
inline constexpr double OneSecond = 1.0 / SecsPerDay;
inline constexpr double OneMinute = 1.0 / MinsPerDay;

// Conversions between QDateTime (local time) and the day-count double. Millisecond
// precision; a value before 1899-12-30 keeps the day negative and the time positive,
// as stored records expect.
TDateTime toTDateTime(const QDateTime& dt);
QDateTime toQDateTime(TDateTime value);
TDateTime encodeDate(int year, int month, int day);
TDateTime encodeTime(int hour, int minute, int second, int msec = 0);

// Whole seconds in a day-count span, rounded to the nearest second.
qint64 secondsBetween(TDateTime from, TDateTime to);

// Time of day of a value as "hh:nn:ss" (24-hour clock). Values of a day or more wrap
// around, as a time-of-day format does.
QString formatHhNnSs(TDateTime value);
// A number of seconds shown as a time of day "hh:nn:ss" (wraps at 24 hours).
QString secondsAsTime(qint64 seconds);
// Date and time the way the program writes them into its log files ("yyyy-MM-dd hh:mm:ss").
QString dateTimeToStr(TDateTime value);
QString dateToStr(TDateTime value);
QString timeToStr(TDateTime value);

} // namespace lanora::platform
