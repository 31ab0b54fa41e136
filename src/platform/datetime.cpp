/*
 * Converts between QDateTime and the day-count TDateTime, and formats TDateTime values and second
 * counts as text. Whole days count from 1899-12-30 and the fraction is milliseconds of the day
 * over a full day, so 2.5 is 1900-01-01 12:00.
 */
#include "platform/datetime.h"

#include <cmath>

namespace lanora::platform {

namespace {
const QDate kEpoch(1899, 12, 30);
}

TDateTime toTDateTime(const QDateTime& dt) {
    const qint64 days = kEpoch.daysTo(dt.date());
    const qint64 msOfDay = dt.time().msecsSinceStartOfDay();
    const double fraction = double(msOfDay) / (1000.0 * SecsPerDay);
    // Days before the epoch keep a positive time fraction: -1.25 is 1899-12-29 06:00.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime toQDateTime(TDateTime value) {
    double days = std::trunc(value);
    double fraction = std::fabs(value - days);
    // Rounding can reach a whole day: 0.99999999999 gives 86400000 ms, which QTime cannot hold, so
    // it is carried into the day, downward for negative values.
    qint64 ms = std::llround(fraction * 1000.0 * SecsPerDay);
    if (ms >= qint64(SecsPerDay) * 1000) {
        ms -= qint64(SecsPerDay) * 1000;
        days += value >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime encodeDate(int year, int month, int day) {
    return double(kEpoch.daysTo(QDate(year, month, day)));
}

TDateTime encodeTime(int hour, int minute, int second, int msec) {
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / (1000.0 * SecsPerDay);
}

qint64 secondsBetween(TDateTime from, TDateTime to) {
    // Rounded to the nearest second, since a difference of day fractions rarely holds an exact
    // second count.
    return std::llround((to - from) * SecsPerDay);
}

QString formatHhNnSs(TDateTime value) {
    return toQDateTime(value).time().toString(QStringLiteral("HH:mm:ss"));
}

QString secondsAsTime(qint64 seconds) {
    // Wraps into one day, so 90000 shows as 01:00:00 and -60 as 23:59:00.
    qint64 s = seconds % SecsPerDay;
    if (s < 0)
        s += SecsPerDay;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString dateTimeToStr(TDateTime value) {
    return toQDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dateToStr(TDateTime value) {
    return toQDateTime(value).toString(QStringLiteral("yyyy-MM-dd"));
}

QString timeToStr(TDateTime value) {
    return formatHhNnSs(value);
}

} // namespace lanora::platform
