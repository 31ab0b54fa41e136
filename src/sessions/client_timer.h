#pragma once

#include <QtGlobal>

namespace lanora::sessions {

// One per-PC timer as a plain value: thousands of PCs each hold five of these, and a single
// timer of the hub services them all, so no OS timer exists per PC. Enabling a timer that
// already runs keeps its due time, as an enabled window timer does; restart() begins a
// fresh interval.
struct ClientTimer {
    int intervalMs = 0;
    bool enabled = false;
    qint64 dueTick = 0;

    void start(qint64 now) {
        if (!enabled)
            restart(now);
    }
    void restart(qint64 now) {
        enabled = true;
        dueTick = now + intervalMs;
    }
    void stop() { enabled = false; }
    bool isDue(qint64 now) const { return enabled && now >= dueTick; }

    // Schedules the next expiry of a periodic timer that just fired. A late service call
    // does not fire it several times in a row to catch up.
    void rearm(qint64 now) {
        dueTick += intervalMs;
        if (dueTick <= now)
            dueTick = now + intervalMs;
    }
};

} // namespace lanora::sessions
