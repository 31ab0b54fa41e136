#pragma once

#include <QHash>
#include <QString>

namespace lanora::server {

// Decides when a datagram with a wrong key is worth a line in the error log: at most one
// line per sender address a minute, so that a misconfigured PC or a flood cannot fill the
// disk. The memory it keeps is bounded too: senders not seen for a minute are forgotten
// once many are held.
class WrongKeyLog {
public:
    static constexpr qint64 IntervalMs = 60000;
    static constexpr int PruneAbove = 4096;

    // True when a line for this sender is due now; the line is then counted as written.
    bool due(const QString& senderIp, qint64 nowTick);

private:
    void prune(qint64 nowTick);

    QHash<QString, qint64> lastLine_;
};

} // namespace lanora::server
