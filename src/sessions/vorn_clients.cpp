/*
 * Keeps the list of client PCs in display order, owning each through a unique pointer, along with
 * a host index filled by Add. Lookups by IP, user or MAC scan the list and return the first match
 * or null. Add and RemoveClient keep the list, the index and the selection in step. Sort reorders
 * the list by the column the owner names. serviceTimers drives every client's timers from one
 * tick.
 */
#include "sessions/vorn_clients.h"

#include "platform/datetime.h"
#include "sessions/client_owner.h"

#include <algorithm>

namespace lanora::sessions {

TVornClient* TVornClients::GetItem(int index) const {
    // An out-of-range index gives null rather than failing.
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[size_t(index)].get();
}

TVornClient* TVornClients::GetFromIp(const QString& ip) const {
    // Only the requested IP is trimmed; stored IPs are compared exactly as kept.
    const QString wanted = ip.trimmed();
    for (const auto& client : items_) {
        if (client->Ip() == wanted)
            return client.get();
    }
    return nullptr;
}

TVornClient* TVornClients::GetFromUser(const QString& user) const {
    const QString wanted = user.trimmed();
    for (const auto& client : items_) {
        // Users match with surrounding spaces ignored on both sides and case ignored; the first
        // match in list order wins.
        if (client->User().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return client.get();
    }
    return nullptr;
}

TVornClient* TVornClients::GetFromMac(const QString& mac) const {
    for (const auto& client : items_) {
        // MAC addresses must match exactly, including case.
        if (client->MacAddr() == mac)
            return client.get();
    }
    return nullptr;
}

TVornClient* TVornClients::Add(const QString& host) {
    auto client = std::make_unique<TVornClient>(owner_);
    TVornClient* added = client.get();
    // The host and state are set before the client is listed, so the owner's update and icon
    // events arrive for an object not yet in the list.
    added->setHost(host);
    added->setStatus(net::TClientState::csNew);
    items_.push_back(std::move(client));
    byHost_.insert(host, added);
    return added;
}

bool TVornClients::RemoveClient(TVornClient* client) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [client](const auto& item) { return item.get() == client; });
    if (it == items_.end())
        return false;
    // The index entry is found by object, not by the current host text: the host may have
    // been tidied after the PC was listed under the name it sent.
    bool indexed = false;
    for (auto entry = byHost_.begin(); entry != byHost_.end();) {
        if (entry.value() == client) {
            entry = byHost_.erase(entry);
            indexed = true;
        } else {
            ++entry;
        }
    }
    // The host is copied before the erase, because erasing the unique pointer destroys the client.
    const QString host = client->Host();
    // A removed client must not remain the selection.
    if (selected_ == client)
        selected_ = nullptr;
    items_.erase(it);
    // Another object listed under the same name keeps its saved session.
    if (indexed && !byHost_.contains(host))
        owner_.deleteSavedSession(host);
    return true;
}

int TVornClients::countInState(net::TClientState status) const {
    return int(std::count_if(items_.begin(), items_.end(),
                             [status](const auto& client) { return client->Status() == status; }));
}

QString TVornClients::sortText(TVornClient& client, int column) const {
    switch (column) {
    case 0:
        return client.Host();
    case 1:
        return client.User();
    case 2:
        return client.Ip();
    case 3:
        return platform::timeToStr(client.StartTime());
    case 4:
        return QString::number(client.RemainMinutes());
    case 5:
        return QString::number(client.UsedMinutes());
    case 6:
        return QString::number(client.Price());
    case 7:
        return client.RunningApp().FileName.text();
    case 8:
        return client.RunningApp().Text.utf8();
    case 9:
        return client.MacAddr();
    case 10:
        return client.OS();
    case 11:
        return client.Version();
    default:
        return {};
    }
}

void TVornClients::Sort() {
    const int column = owner_.columnToSort();
    const int direction = owner_.colSort();
    // Texts are taken once per client: evaluating the times may freeze a session's count,
    // and a comparison must see the same text every time it is asked.
    std::vector<std::pair<QString, std::unique_ptr<TVornClient>>> keyed;
    keyed.reserve(items_.size());
    for (auto& client : items_) {
        QString text = sortText(*client, column);
        keyed.emplace_back(std::move(text), std::move(client));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [direction](const auto& a, const auto& b) {
        // direction flips the comparison: 1 sorts ascending and -1 descending. Numbers compare as
        // text, so "10" sorts before "9". stable_sort keeps clients with equal text in their
        // earlier order.
        return a.first.compare(b.first, Qt::CaseInsensitive) * direction < 0;
    });
    items_.clear();
    for (auto& entry : keyed)
        items_.push_back(std::move(entry.second));
    // The owner is told of the change without naming a client.
    owner_.onUpdate(nullptr, true);
}

void TVornClients::setSelected(TVornClient* client) {
    selected_ = client;
    owner_.onSelect(client);
}

QString TVornClients::GetStatus(const QString& host) const {
    const TVornClient* client = GetFromHost(host);
    // An unknown host reads as "Offline", the same text a listed offline PC gives.
    return client ? client->StatusText() : QStringLiteral("Offline");
}

void TVornClients::serviceTimers(qint64 nowTick) {
    // By index: a handler may end up removing a client.
    for (int i = 0; i < Count(); ++i)
        items_[size_t(i)]->serviceTimers(nowTick);
}

} // namespace lanora::sessions
