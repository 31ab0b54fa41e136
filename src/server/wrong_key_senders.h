#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace lanora::server {

// The PCs whose datagrams carry another key than the server's: dropped, but not forgotten.
// The front desk shows how many there are and names them, so that a café whose PCs missed a
// key change is not cut off without a word. Also decides when such a datagram is worth a
// line in the error log: at most one line per sender address a minute, so that a
// misconfigured PC or a flood cannot fill the disk. The memory it keeps is bounded too:
// senders not heard for a minute are forgotten once many are held.
class WrongKeySenders {
public:
    static constexpr qint64 LineIntervalMs = 60000;
    // A sender still speaks another key while it was heard so within this time: the same
    // silence after which a PC counts as unreachable.
    static constexpr qint64 SpeakingMs = 15000;
    static constexpr int PruneAbove = 4096;

    struct Sender {
        QString ip;
        QString host; // as the datagram names it
    };

    // A datagram with another key from this sender. True when a log line is due now; the
    // line is then counted as written.
    bool heard(const QString& ip, const QString& host, qint64 nowTick);
    // A datagram with the server's key: the sender speaks it now.
    void understood(const QString& ip);
    // The senders that still speak another key, by address.
    QList<Sender> speaking(qint64 nowTick) const;

private:
    struct Entry {
        QString host;
        qint64 lastHeard = 0;
        qint64 lastLine = 0;
        bool speaking = false;
    };
    void prune(qint64 nowTick);

    QHash<QString, Entry> senders_;
};

} // namespace lanora::server
