#pragma once

#include "platform/datetime.h"
#include "server/vorn_class.h"

namespace lanora::desk {

// What the server has done since it started: the "Server Status" window and `status` of the
// control channel show these.
struct ServerFigures {
    platform::TDateTime started = 0;
    qint64 runningSeconds = 0;
    quint32 tcpSent = 0, tcpReceived = 0, udpSent = 0, udpReceived = 0;
    int clients = 0, online = 0, idle = 0, unreachable = 0;
};

ServerFigures serverFigures(server::TVornClass& hub, platform::TDateTime now);

// Bytes per second moved (UDP and TCP, both ways) between two readings of the figures; the
// counters wrap at 2^32, so a reading after a wrap still gives the bytes moved.
qint64 bytesPerSecond(const ServerFigures& before, const ServerFigures& now, double seconds);

} // namespace lanora::desk
