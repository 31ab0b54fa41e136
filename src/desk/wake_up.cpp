/*
 * Wakes desk PCs through the injected send function. MACs come either from a live client entry or
 * from the map under ClientsKey in the current-user root, where each value name is a MAC and its
 * data the host name. known reads that map; wakeAll, sleeping and forget all work through it, and
 * sleeping checks each mapped host against the client list.
 */
#include "desk/wake_up.h"

#include "desk/client_events.h"

namespace lanora::desk {

using platform::RegRoot;

WakeUp::WakeUp(platform::Registry& registry, const sessions::TVornClients& clients, Send send)
    : registry_(registry), clients_(clients), send_(std::move(send)) {}

bool WakeUp::wake(const sessions::TVornClient& pc) const {
    return send_(pc.MacAddr());
}

QList<WakeUp::Known> WakeUp::known() const {
    QList<Known> out;
    // A value with no readable string still yields its MAC, with an empty host.
    for (const QString& mac : registry_.valueNames(RegRoot::CurrentUser, ClientsKey))
        out.append(
            {registry_.readString(RegRoot::CurrentUser, ClientsKey, mac).value_or(QString()), mac});
    return out;
}

int WakeUp::wakeAll() const {
    int sent = 0;
    for (const Known& pc : known())
        sent += send_(pc.mac) ? 1 : 0;
    return sent;
}

QList<WakeUp::Known> WakeUp::sleeping() const {
    QList<Known> out;
    for (const Known& pc : known()) {
        const sessions::TVornClient* listed = clients_.GetFromHost(pc.host);
        if (listed == nullptr || listed->Status() == net::TClientState::csUnreachable)
            out.append(pc);
    }
    return out;
}

bool WakeUp::forget(const QString& mac) const {
    return registry_.deleteValue(RegRoot::CurrentUser, ClientsKey, mac);
}

} // namespace lanora::desk
