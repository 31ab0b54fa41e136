#pragma once

#include "fake_client_owner.h"
#include "net/client_data.h"
#include "platform/registry.h"
#include "sessions/change_marks.h"
#include "sessions/reconciliation.h"
#include "sessions/session_store.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"
#include "support/temp_home.h"

#include <QList>
#include <QPair>

#include <functional>

namespace lanora::test {

// The server as the session operations see it: records every datagram sent and every
// session event, keeps the marks file and the saved sessions in a temporary home, and
// routes the client objects' own requests (log in after a wake, re-login, log out) to the
// operations, as the server does.
class SessionOwner : public FakeClientOwner {
public:
    struct Sent {
        net::TClientData record;
        QString ip;
    };

    TempHome home;
    platform::Registry registry{home.file(QStringLiteral("registry.db"))};
    sessions::SessionStore store{registry};
    sessions::ChangeMarks marks{home.file(QStringLiteral("Data/changepc.ini"))};
    sessions::TVornClients clients{*this};
    QList<Sent> sent;
    QStringList woken;
    bool hide = false;
    std::function<double(sessions::TVornClient&)> price = [](sessions::TVornClient& c) {
        return c.Price();
    };
    QList<int> addedTime;
    bool keepSessions = true; // save and delete through the store

    bool sendRecord(const net::TClientData& record, const QString& ip) override {
        sent.append({record, ip});
        return true;
    }
    bool wakeOnLan(const QString& mac) override {
        woken << mac;
        return true;
    }
    bool hideStart() const override { return hide; }
    double calcPrice(sessions::TVornClient& c) override { return price(c); }
    sessions::ChangeMarks* changeMarks() override { return &marks; }
    void saveSessionName(const QString& mac, const QString& name) override {
        store.writeSessionName(mac, name);
    }
    void onPause(sessions::TVornClient& c) override { calls.append({QStringLiteral("pause"), &c}); }
    void onResume(sessions::TVornClient& c) override {
        calls.append({QStringLiteral("resume"), &c});
    }
    void onAddTime(sessions::TVornClient& c, int minutes) override {
        addedTime << minutes;
        calls.append({QStringLiteral("addTime"), &c, minutes});
    }
    void onUpdatePanel(sessions::TVornClient& c) override {
        calls.append({QStringLiteral("panel"), &c});
    }
    void onPayment(sessions::TVornClient& c) override {
        calls.append({QStringLiteral("payment"), &c});
    }

    void saveSession(sessions::TVornClient& c) override {
        FakeClientOwner::saveSession(c);
        if (keepSessions)
            store.CopyReg(c);
    }
    void deleteSavedSession(const QString& host) override {
        FakeClientOwner::deleteSavedSession(host);
        if (keepSessions)
            store.ClearReg(host);
    }
    void postLogin(sessions::TVornClient& c) override {
        FakeClientOwner::postLogin(c);
        c.Login(false);
    }
    void relogin(sessions::TVornClient& c) override {
        FakeClientOwner::relogin(c);
        c.ReLogin(true);
    }
    void logout(sessions::TVornClient& c) override {
        FakeClientOwner::logout(c);
        c.Logout(false);
    }

    sessions::ReconcileContext context() { return {marks, store, clients}; }

    QList<net::TCafeCommand> commands() const {
        QList<net::TCafeCommand> out;
        for (const Sent& s : sent)
            out << s.record.Command;
        return out;
    }
    const net::TClientData& last() const { return sent.last().record; }

    bool hasSaved(const QString& host) const {
        return registry.valueExists(platform::RegRoot::CurrentUser,
                                    sessions::SessionStore::StoreKey, host);
    }
};

// A datagram as a PC sends it: its state and what it shows of its session.
inline net::TClientData report(net::TClientState status, net::TAccountType type = net::atNull,
                               int remain = 0, int used = 0, const QString& user = {},
                               double start = 0) {
    net::TClientData rec;
    rec.Command = net::cmPing;
    rec.Info.SendMode = net::smServer;
    rec.Info.Status = status;
    rec.Info.AccountType = type;
    rec.Info.RemainTime = remain;
    rec.Info.UsedTime = used;
    rec.Info.User = net::THostName::fromText(user);
    rec.Info.StartTime = start;
    return rec;
}

// A PC in the list with the given state, as its reports would have left it.
inline sessions::TVornClient& addPc(SessionOwner& owner, const QString& host,
                                    net::TClientState status,
                                    const QString& ip = QStringLiteral("10.0.0.2")) {
    sessions::TVornClient& c = *owner.clients.Add(host);
    c.setIp(ip);
    c.setMacAddr(QStringLiteral("00-11-22-33-44-55"));
    c.setVersion(QStringLiteral("4.1.0"));
    c.setStatus(status);
    return c;
}

} // namespace lanora::test
