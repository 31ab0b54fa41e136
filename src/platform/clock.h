#pragma once

#include <QtGlobal>

namespace lanora::platform {

// A point in time as the wire and the stored records carry it: days since 1899-12-30,
// local time, the fraction being the time of day.
using TDateTime = double;

// The one source of "now" and of tick counts. The program uses SystemClock; tests drive a
// manual clock so that every timing rule can be checked without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime now() const = 0; // wall clock, local time
    virtual qint64 tickMs() const = 0; // monotonic milliseconds, arbitrary origin
};

class SystemClock final : public Clock {
public:
    TDateTime now() const override;
    qint64 tickMs() const override;
};

} // namespace lanora::platform
