/*
 * Supplies the real wall clock, converted to the stored day-count form, and a steady monotonic
 * millisecond tick for measuring durations.
 */
#include "platform/clock.h"

#include "platform/datetime.h"

#include <QDateTime>

#include <chrono>

namespace lanora::platform {

TDateTime SystemClock::now() const {
    return toTDateTime(QDateTime::currentDateTime());
}

qint64 SystemClock::tickMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace lanora::platform
