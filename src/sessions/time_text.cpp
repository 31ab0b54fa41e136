/*
 * Turns minute and second counts into zero-padded, colon-separated clock text, and adds a day
 * field only once the minute count reaches a whole day.
 */
#include "sessions/time_text.h"

#include "platform/datetime.h"

namespace lanora::sessions {

QString GetAsTime(int minutes) {
    if (minutes < 0)
        minutes = 0;
    const int d = minutes / platform::MinsPerDay;
    // These are the hours left after whole days. For example, 75 minutes gives d 0, h 1 and m 15,
    // which prints as "01:15".
    const int h = minutes / 60 - 24 * d;
    const int m = minutes % 60;
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (d == 0)
        return two(h) + QLatin1Char(':') + two(m);
    return two(d) + QLatin1Char(':') + two(h) + QLatin1Char(':') + two(m);
}

QString GetAsTimeSec(int seconds) {
    return platform::secondsAsTime(seconds);
}

} // namespace lanora::sessions
