#pragma once

#include "net/client_data.h"
#include "platform/clock.h"
#include "sessions/client_icon.h"

#include <QString>

namespace lanora::sessions {

class TVornClient;
class ChangeMarks;

// What a client object needs from the server that owns it: the clock, a few settings, the
// events the front desk listens to and the session operations that live elsewhere. The
// server implements it; tests implement it with a recording fake.
class ClientOwner {
public:
    virtual ~ClientOwner() = default;

    virtual const platform::Clock& clock() const = 0;

    // Settings read by the client objects.
    virtual QString anonymousName() const = 0;
    virtual bool shutdownOnIdle() const = 0;      // ShutdownOnIDLE
    virtual int shutdownOnIdleMinute() const = 0; // ShutdownOnIDLEMinute
    virtual int columnToSort() const = 0;         // ColumnToSort
    virtual int colSort() const = 0;              // ColSort: 1 ascending, -1 descending

    // Events. A null client in onUpdate means the whole list changed.
    virtual void onUpdate(TVornClient* client, bool force) = 0;
    virtual void onStatus(TVornClient& client, net::TClientState oldStatus) = 0;
    virtual void onIcon(TVornClient& client, TClientIcon icon) = 0;
    virtual void onSelect(TVornClient* client) = 0;
    virtual void onUpdateDb(TVornClient& client) = 0;

    // Session operations and sends performed on behalf of a client.
    virtual void saveSession(TVornClient& client) = 0;        // CopyReg
    virtual void deleteSavedSession(const QString& host) = 0; // the host's saved session
    virtual void postLogin(TVornClient& client) = 0;          // Login(False)
    virtual void relogin(TVornClient& client) = 0;            // ReLogin(True)
    virtual void logout(TVornClient& client) = 0;             // Logout(False)
    virtual void sendShutdown(TVornClient& client) = 0;
    virtual void sendVolume(TVornClient& client, int volume) = 0;
    virtual void sendSetTime(TVornClient& client, qint64 usedMinutes, qint64 remainMinutes) = 0;
    // Unpaid cafeteria amount booked on a host name or on a user name.
    virtual double cafeteriaTotal(const QString& hostOrUser) = 0;

    // What the session operations need. Each has a harmless default, so that a server that
    // does not offer one yet still runs: nothing is sent, nothing is marked.
    // The one send path: `record` to the PC at `ip`; true when it left.
    virtual bool sendRecord(const net::TClientData& record, const QString& ip) {
        (void)record;
        (void)ip;
        return false;
    }
    virtual bool wakeOnLan(const QString& mac) {
        (void)mac;
        return false;
    }
    virtual bool hideStart() const { return false; } // HideStart
    virtual double calcPrice(TVornClient& client);   // the price already held
    // Tells the PC what its session and cafeteria cost now (UpdateCost).
    virtual void updateCost(TVornClient& client);
    // The "Change" and "Payment" marks of moved and paid sessions; null when there are none.
    virtual ChangeMarks* changeMarks() { return nullptr; }
    // The session name of a custom-tariff session, kept by the PC's MAC address.
    virtual void saveSessionName(const QString& mac, const QString& name) {
        (void)mac;
        (void)name;
    }
    virtual void onPause(TVornClient& client) { (void)client; }
    virtual void onResume(TVornClient& client) { (void)client; }
    virtual void onAddTime(TVornClient& client, int minutes) {
        (void)client;
        (void)minutes;
    }
    virtual void onUpdatePanel(TVornClient& client) { (void)client; }
    virtual void onPayment(TVornClient& client) { (void)client; }
};

} // namespace lanora::sessions
