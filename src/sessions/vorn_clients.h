#pragma once

#include "sessions/vorn_client.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace lanora::sessions {

class ClientOwner;

// Every client PC the server knows, in display order, with a host-name index. The list owns
// the objects; the index is case-sensitive, so "PC1" and "pc1" are two PCs.
class TVornClients {
public:
    explicit TVornClients(ClientOwner& owner) : owner_(owner) {}
    TVornClients(const TVornClients&) = delete;
    TVornClients& operator=(const TVornClients&) = delete;

    ClientOwner& Owner() const { return owner_; }

    int Count() const { return int(items_.size()); }
    TVornClient* GetItem(int index) const; // null outside the list

    TVornClient* GetFromHost(const QString& host) const { return byHost_.value(host); }
    TVornClient* GetFromIp(const QString& ip) const;
    TVornClient* GetFromUser(const QString& user) const;
    TVornClient* GetFromMac(const QString& mac) const;

    TVornClient* Add(const QString& host);
    // Removes and frees a listed client and drops its saved session. False when the client
    // is not listed.
    bool RemoveClient(TVornClient* client);

    int OnlineCount() const { return countInState(net::TClientState::csRunning); }
    int WaitingCount() const { return countInState(net::TClientState::csFree); }
    int UnreachableCount() const { return countInState(net::TClientState::csUnreachable); }

    void Sort();
    TVornClient* Selected() const { return selected_; }
    void setSelected(TVornClient* client);
    QString GetStatus(const QString& host) const;

    // Runs the due per-PC timers; the server calls this from one timer of its own.
    void serviceTimers(qint64 nowTick);

private:
    int countInState(net::TClientState status) const;
    QString sortText(TVornClient& client, int column) const;

    ClientOwner& owner_;
    std::vector<std::unique_ptr<TVornClient>> items_;
    QHash<QString, TVornClient*> byHost_;
    TVornClient* selected_ = nullptr;
};

} // namespace lanora::sessions
