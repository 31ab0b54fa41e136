/*
 * Records every callback a client or client list makes on its owner so tests can inspect them
 * afterwards. The setting getters return public fields that each test sets before acting. Each
 * event or action hook appends a Call with a tag, the client involved (null where the hook passes
 * none) and up to two integer arguments. Tests read the log through count and only, and call clear
 * to drop setup noise so later counts start from zero. deleteSavedSession also keeps the hosts it
 * receives, and cafeteriaTotal answers from the cafeteria map.
 */
#pragma once

#include "sessions/client_owner.h"
#include "sessions/vorn_client.h"
#include "support/manual_clock.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace lanora::test {

// A server stand-in that records every event and action a client raises on it.
class FakeClientOwner : public sessions::ClientOwner {
public:
    // One logged callback. a and b hold the hook's integer arguments widened to qint64: the force
    // flag as 1 or 0, an old state or icon as its enum value, a volume, or used and remaining
    // time. They stay 0 when the hook has none.
    struct Call {
        QString what;
        sessions::TVornClient* client = nullptr;
        qint64 a = 0;
        qint64 b = 0;
    };

    // Returned by clock(). Tests advance it and pass its tick to serviceTimers, so timers expire
    // only when a test moves this clock.
    ManualClock clockValue;
    QString anonymous = QStringLiteral("Guest");
    bool idleShutdown = false;
    int idleMinutes = 0;
    int sortColumn = 0;
    int sortDirection = 1;
    QHash<QString, double> cafeteria; // unpaid totals by host or user name
    QList<Call> calls;

    const platform::Clock& clock() const override { return clockValue; }
    QString anonymousName() const override { return anonymous; }
    bool shutdownOnIdle() const override { return idleShutdown; }
    int shutdownOnIdleMinute() const override { return idleMinutes; }
    int columnToSort() const override { return sortColumn; }
    int colSort() const override { return sortDirection; }

    void onUpdate(sessions::TVornClient* c, bool force) override {
        record(QStringLiteral("update"), c, force);
    }
    void onStatus(sessions::TVornClient& c, net::TClientState old) override {
        record(QStringLiteral("status"), &c, qint64(old));
    }
    void onIcon(sessions::TVornClient& c, sessions::TClientIcon icon) override {
        record(QStringLiteral("icon"), &c, qint64(icon));
    }
    void onSelect(sessions::TVornClient* c) override { record(QStringLiteral("select"), c); }
    void onUpdateDb(sessions::TVornClient& c) override { record(QStringLiteral("updateDb"), &c); }
    void saveSession(sessions::TVornClient& c) override { record(QStringLiteral("save"), &c); }
    // The host is kept separately because the logged Call for this hook carries no client.
    void deleteSavedSession(const QString& host) override {
        deletedSessions << host;
        record(QStringLiteral("deleteSaved"), nullptr);
    }
    void postLogin(sessions::TVornClient& c) override { record(QStringLiteral("postLogin"), &c); }
    void relogin(sessions::TVornClient& c) override { record(QStringLiteral("relogin"), &c); }
    void logout(sessions::TVornClient& c) override { record(QStringLiteral("logout"), &c); }
    void sendShutdown(sessions::TVornClient& c) override { record(QStringLiteral("shutdown"), &c); }
    void sendVolume(sessions::TVornClient& c, int volume) override {
        record(QStringLiteral("volume"), &c, volume);
    }
    void sendSetTime(sessions::TVornClient& c, qint64 used, qint64 remain) override {
        record(QStringLiteral("setTime"), &c, used, remain);
    }
    // Logs the query without a client, then returns the stored total. A name with no entry yields
    // 0, because QHash::value default-constructs the double.
    double cafeteriaTotal(const QString& name) override {
        record(QStringLiteral("cafeteria"), nullptr);
        return cafeteria.value(name);
    }

    QStringList deletedSessions;

    // Matches tags exactly; the bool comparison adds 1 or 0 for each record.
    int count(const QString& what) const {
        int n = 0;
        for (const Call& call : calls)
            n += call.what == what;
        return n;
    }
    QList<Call> only(const QString& what) const {
        QList<Call> out;
        for (const Call& call : calls)
            if (call.what == what)
                out << call;
        return out;
    }
    void clear() { calls.clear(); }

private:
    void record(const QString& what, sessions::TVornClient* c, qint64 a = 0, qint64 b = 0) {
        calls.append({what, c, a, b});
    }
};

} // namespace lanora::test
