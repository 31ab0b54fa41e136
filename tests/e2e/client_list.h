#pragma once

#include "child_process.h"

#include "net/client_state.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QThread>

#include <functional>

namespace lanora::e2e {

// The server's client list as the control channel's "clients" answer gives it, by host.
using Clients = QHash<QString, QJsonObject>;

inline Clients clientsByHost(const QJsonObject& answer) {
    Clients byHost;
    for (const QJsonValue& c : answer[u"clients"].toArray())
        byHost.insert(c[u"host"].toString(), c.toObject());
    return byHost;
}

// Reads the list until it satisfies `wanted` or the wait is over; the last list read.
inline Clients waitForClients(const std::function<Clients()>& read,
                              const std::function<bool(const Clients&)>& wanted) {
    const QDeadlineTimer deadline(ProcessWaitMs);
    Clients now = read();
    while (!wanted(now) && !deadline.hasExpired()) {
        QThread::msleep(100);
        now = read();
    }
    return now;
}

// The state of one PC of the list; csNew when the list gives none.
inline net::TClientState stateOf(const QJsonObject& client) {
    return net::TClientState(client[u"status"].toInt(int(net::TClientState::csNew)));
}

// True when every named PC is in its state.
inline std::function<bool(const Clients&)>
statuses(const QHash<QString, net::TClientState>& wanted) {
    return [wanted](const Clients& now) {
        for (auto it = wanted.begin(); it != wanted.end(); ++it)
            if (stateOf(now.value(it.key())) != it.value())
                return false;
        return true;
    };
}

// The list in one line, for a failure message.
inline QString dump(const Clients& list) {
    QJsonArray all;
    for (const QJsonObject& c : list)
        all.append(c);
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

} // namespace lanora::e2e
