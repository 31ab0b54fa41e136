/*
 * Tracks wrong-key senders by IP in one hash. heard records or refreshes a sender and rate-limits
 * its log lines; understood marks the sender as speaking the server's key without dropping its
 * entry; speaking lists the recent ones sorted by address.
 */
#include "server/wrong_key_senders.h"

#include "net/adapters.h"

#include <QtEndian>

#include <algorithm>

namespace lanora::server {

bool WrongKeySenders::heard(const QString& ip, const QString& host, qint64 nowTick) {
    auto it = senders_.find(ip);
    if (it == senders_.end()) {
        // Pruning runs only when a new sender joins a full table and drops only the stale entries,
        // so the table can still grow past PruneAbove.
        if (senders_.size() >= PruneAbove)
            prune(nowTick);
        it = senders_.insert(ip, Entry{host, nowTick, nowTick, true});
        return true;
    }
    it->host = host;
    it->lastHeard = nowTick;
    it->speaking = true;
    // A repeat 30000 ms after the last line gets no line; one at 60000 ms does.
    if (nowTick - it->lastLine < LineIntervalMs)
        return false;
    it->lastLine = nowTick;
    return true;
}

// The line interval outlives the change: a sender that alternates keys still gets one
// line a minute.
void WrongKeySenders::understood(const QString& ip) {
    const auto it = senders_.find(ip);
    if (it != senders_.end())
        it->speaking = false;
}

QList<WrongKeySenders::Sender> WrongKeySenders::speaking(qint64 nowTick) const {
    QList<Sender> out;
    for (auto it = senders_.constBegin(); it != senders_.constEnd(); ++it)
        if (it->speaking && nowTick - it->lastHeard < SpeakingMs)
            out.append(Sender{it.key(), it->host});
    const auto order = [](const Sender& s) {
        return qFromBigEndian(net::parseIp(s.ip).value_or(0));
    };
    std::sort(out.begin(), out.end(),
              [&](const Sender& a, const Sender& b) { return order(a) < order(b); });
    return out;
}

void WrongKeySenders::prune(qint64 nowTick) {
    senders_.removeIf([nowTick](const auto& entry) {
        return nowTick - entry.value().lastLine >= LineIntervalMs &&
               nowTick - entry.value().lastHeard >= LineIntervalMs;
    });
}

} // namespace lanora::server
