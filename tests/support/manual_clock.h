#pragma once

#include "platform/clock.h"
#include "platform/datetime.h"

namespace lanora::test {

// A clock that moves only when the test says so; wall clock and tick move together.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(platform::TDateTime start = platform::encodeDate(2026, 12, 12) +
                                                     platform::encodeTime(14, 20, 0))
        : now_(start) {}

    platform::TDateTime now() const override { return now_; }
    qint64 tickMs() const override { return tick_; }

    void set(platform::TDateTime t) { now_ = t; }
    void advanceSeconds(double s) { advanceMs(qint64(s * 1000)); }
    void advanceMs(qint64 ms) {
        tick_ += ms;
        now_ += double(ms) / (1000.0 * platform::SecsPerDay);
    }

private:
    platform::TDateTime now_;
    qint64 tick_ = 1'000'000;
};

} // namespace lanora::test
