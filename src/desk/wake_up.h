#pragma once

#include "platform/registry.h"
#include "sessions/vorn_clients.h"

#include <QList>
#include <QString>

#include <functional>

namespace lanora::desk {

// Switching PCs on from the desk with the Wake-on-LAN packet. The desk knows a PC's MAC from
// the client list, or from the map of every PC it ever saw (MAC to host name, kept under the
// clients' registry key), so a PC that is off now can still be woken.
class WakeUp {
public:
    // Sends the packet for a MAC text; true when it went out.
    using Send = std::function<bool(const QString& mac)>;

    WakeUp(platform::Registry& registry, const sessions::TVornClients& clients, Send send);

    // The selected PC, by the MAC the client list holds for it.
    bool wake(const sessions::TVornClient& pc) const;
    // Every PC of the map, in the order the map lists them; how many packets went out.
    int wakeAll() const;

    // What the "Select Computer..." list offers: the PCs of the map that are not in the client
    // list or are unreachable there.
    struct Known {
        QString host;
        QString mac;
        bool operator==(const Known&) const = default;
    };
    QList<Known> sleeping() const;
    bool wake(const Known& pc) const { return send_(pc.mac); }
    // "Delete": the PC leaves the map.
    bool forget(const QString& mac) const;

private:
    QList<Known> known() const;

    platform::Registry& registry_;
    const sessions::TVornClients& clients_;
    Send send_;
};

} // namespace lanora::desk
