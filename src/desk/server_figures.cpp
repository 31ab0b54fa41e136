/*
 * Snapshots the hub's start time, running time, traffic counters and client counts for the status
 * displays, and turns two snapshots into a rounded transfer rate.
 */
#include "desk/server_figures.h"

#include <algorithm>

namespace lanora::desk {

ServerFigures serverFigures(server::TVornClass& hub, platform::TDateTime now) {
    const sessions::TVornClients& list = hub.VornClients();
    ServerFigures f;
    f.started = hub.StartTime();
    f.runningSeconds = std::max<qint64>(0, platform::secondsBetween(f.started, now));
    f.tcpSent = hub.TCPSent();
    f.tcpReceived = hub.TCPRecv();
    f.udpSent = hub.UDPSent();
    f.udpReceived = hub.UDPRecv();
    f.clients = list.Count();
    f.online = list.OnlineCount();
    f.idle = list.WaitingCount();
    f.unreachable = list.UnreachableCount();
    return f;
}

qint64 bytesPerSecond(const ServerFigures& before, const ServerFigures& now, double seconds) {
    if (seconds <= 0)
        return 0;
    // Each difference wraps in quint32: a counter at 4294967290 before and 10 now gives 16.
    const quint32 moved = (now.tcpSent - before.tcpSent) + (now.tcpReceived - before.tcpReceived) +
                          (now.udpSent - before.udpSent) + (now.udpReceived - before.udpReceived);
    // Rounds half up: 10 bytes over 4 seconds is 2.5, which gives 3.
    return qint64(double(moved) / seconds + 0.5);
}

} // namespace lanora::desk
