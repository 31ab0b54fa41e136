/*
 * Rate-limits wrong-key log lines with a hash from sender IP to the tick of its last line; due
 * checks and records in one step, and prunes only once PruneAbove entries are held.
 */
#include "server/wrong_key_log.h"

namespace lanora::server {

bool WrongKeyLog::due(const QString& senderIp, qint64 nowTick) {
    const auto it = lastLine_.constFind(senderIp);
    if (it != lastLine_.constEnd() && nowTick - it.value() < IntervalMs)
        return false;
    if (lastLine_.size() >= PruneAbove)
        prune(nowTick);
    lastLine_.insert(senderIp, nowTick);
    return true;
}

void WrongKeyLog::prune(qint64 nowTick) {
    lastLine_.removeIf(
        [nowTick](const auto& entry) { return nowTick - entry.value() >= IntervalMs; });
}

} // namespace lanora::server
