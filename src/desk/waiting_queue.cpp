/*
 * Keeps a waiting list of users in the current user's registry under Key, one binary value per
 * entry, each named by its id in decimal. Entries are encoded as fixed-size records and read back
 * by entries(), which skips values that are unreadable or of the wrong size. add trims the name,
 * refuses blank names and names already queued in any letter case, then stores the entry under a
 * free id. offerFor prefers the entry queued for the given host and otherwise offers the first.
 */
#include "desk/waiting_queue.h"

#include "net/wire.h"
#include "platform/registry.h"

#include <algorithm>

namespace lanora::desk {

namespace {

using platform::RegRoot;

// What the "PC" choice shows for any PC.
const QString AnyPc = QStringLiteral("NA");

} // namespace

const QString WaitingQueue::Key = platform::ServerKey + QStringLiteral("\\QueueListNew");

QueueEntry QueueEntry::decode(QByteArrayView bytes) {
    const net::WireReader r(bytes);
    QueueEntry e;
    // Each field is read at its fixed offset within the record.
    e.user = r.shortString<255>(UserAt).text();
    e.host = r.shortString<255>(HostAt).text();
    e.id = r.get<quint32>(IdAt);
    e.time = r.get<double>(TimeAt);
    return e;
}

QByteArray QueueEntry::encode() const {
    net::WireWriter w(RecordSize);
    w.put(UserAt, net::ShortString<255>::fromText(user));
    w.put(HostAt, net::ShortString<255>::fromText(host));
    w.put(IdAt, id);
    w.put(TimeAt, time);
    return w.take();
}

WaitingQueue::WaitingQueue(platform::Registry& registry, const platform::Clock& clock)
    : registry_(registry), clock_(clock) {}

QList<QueueEntry> WaitingQueue::entries() const {
    QList<QueueEntry> all;
    for (const QString& name : registry_.valueNames(RegRoot::CurrentUser, Key)) {
        const std::optional<QByteArray> value =
            registry_.readBinary(RegRoot::CurrentUser, Key, name);
        // A value that cannot be read or has the wrong size is left out silently, not reported.
        if (value && value->size() == QueueEntry::RecordSize)
            all.append(QueueEntry::decode(*value));
    }
    return all;
}

std::optional<QueueEntry> WaitingQueue::add(const QString& user, const QString& host,
                                            QueueRefusal* why) {
    // Records the reason when the caller asked for one and gives back an empty result.
    const auto refuse = [why](QueueRefusal reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QueueEntry entry;
    entry.user = user.trimmed();
    if (entry.user.isEmpty())
        return refuse(QueueRefusal::EmptyName);
    const QList<QueueEntry> queued = entries();
    // Names are compared upper-cased, so "ann" is refused when "Ann" is already queued.
    for (const QueueEntry& e : queued)
        if (e.user.toUpper() == entry.user.toUpper())
            return refuse(QueueRefusal::AlreadyQueued);
    // The "NA" choice, meaning any PC, is stored as an empty host.
    entry.host = host.trimmed() == AnyPc ? QString() : host.trimmed();
    entry.time = clock_.now();
    // The tick count names the entry, as before; one taken already moves on to a free one.
    entry.id = quint32(clock_.tickMs());
    const auto taken = [&queued](quint32 id) {
        return std::any_of(queued.begin(), queued.end(),
                           [id](const QueueEntry& e) { return e.id == id; });
    };
    // If ids 5000 and 5001 are taken and the tick count gives 5000, the new entry gets 5002.
    while (taken(entry.id))
        ++entry.id;
    if (!registry_.writeBinary(RegRoot::CurrentUser, Key, QString::number(entry.id),
                               entry.encode()))
        return refuse(QueueRefusal::NotStored);
    // A successful add resets the reason, so a caller's reason from an earlier call does not carry
    // over.
    if (why)
        *why = QueueRefusal::None;
    return entry;
}

bool WaitingQueue::remove(quint32 id) {
    // The result is whatever the registry reports for deleting the value named by the id.
    return registry_.deleteValue(RegRoot::CurrentUser, Key, QString::number(id));
}

std::optional<QueueEntry> WaitingQueue::offerFor(const QString& host) const {
    const QList<QueueEntry> all = entries();
    if (all.isEmpty())
        return std::nullopt;
    for (const QueueEntry& e : all)
        if (!host.isEmpty() && e.host == host)
            return e;
    return all.first();
}

} // namespace lanora::desk
