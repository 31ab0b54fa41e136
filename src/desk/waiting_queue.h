#pragma once

#include "platform/clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace lanora::platform {
class Registry;
}

namespace lanora::desk {

// A customer waiting for a free PC.
struct QueueEntry {
    static constexpr int RecordSize = 524;
    static constexpr int UserAt = 0, HostAt = 256, IdAt = 512, TimeAt = 516;

    QString user;
    QString host; // the PC wanted; empty: any PC
    quint32 id = 0;
    platform::TDateTime time = 0;

    static QueueEntry decode(QByteArrayView bytes);
    QByteArray encode() const;
};

// Why an entry was not added.
enum class QueueRefusal { None, EmptyName, AlreadyQueued, NotStored };

// The waiting queue, kept in the user store of the registry: one value per entry, named by
// its identifier. Every change writes or deletes that one value, so the stored entries are
// the queue and nothing is rebuilt from what a list shows.
class WaitingQueue {
public:
    WaitingQueue(platform::Registry& registry, const platform::Clock& clock);

    // The stored entries, oldest first.
    QList<QueueEntry> entries() const;
    // Queues a customer (the name trimmed; "NA" or empty host: any PC) under an identifier no
    // other entry has. A name already queued (in any case) is refused.
    std::optional<QueueEntry> add(const QString& user, const QString& host,
                                  QueueRefusal* why = nullptr);
    // False when there is no entry of that identifier.
    bool remove(quint32 id);
    // Who is offered a PC that became free: the first entry waiting for that PC, else the first
    // entry of all.
    std::optional<QueueEntry> offerFor(const QString& host) const;

    static const QString Key; // below the user store

private:
    platform::Registry& registry_;
    const platform::Clock& clock_;
};

} // namespace lanora::desk
