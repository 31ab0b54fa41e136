#pragma once

#include "desk/cafeteria.h"
#include "desk/waiting_queue.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace lanora::server {
class TcpChannel;
struct ServerHooks;
} // namespace lanora::server
namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

class ServerRuntime;

// An order a client PC sent, priced by the server and waiting for the operator.
struct PendingOrder {
    int id = 0;
    QString owner; // host, or "host [member]"
    QString host;
    platform::TDateTime at = 0;
    QList<ClientOrderLine> lines;
    double total() const { return linesTotal(lines); }
};

// The cafeteria at the running server: the menu the PCs browse, the orders they send and the
// waiting queue. Orders wait here until the operator confirms or drops them, as they wait in
// the open "Order Confirmation" dialog: an order not yet confirmed is not booked and does not
// outlive the server. The queue lives in the registry and does.
class CafeDesk : public QObject {
    Q_OBJECT
public:
    // More orders than this waiting at once are refused: a PC cannot flood the desk.
    static constexpr int MaxPendingOrders = 100;

    explicit CafeDesk(ServerRuntime& rt, QObject* parent = nullptr);

    // Answers the PCs' menu requests and order uploads on `tcp` and offers freed PCs to the
    // queue through `hooks`.
    void bind(server::TcpChannel& tcp, server::ServerHooks& hooks);

    // The menu for a PC: every catalogue item; nothing for an unknown PC.
    QByteArray menuFor(const sessions::TVornClient* client) const;
    // An order a PC uploaded: priced and kept for confirmation, or refused whole with a line
    // in the system log.
    void orderArrived(const sessions::TVornClient* client, const QByteArray& body);

    const QList<PendingOrder>& pending() const { return pending_; }
    // Books the order's lines for its owner (type 0) and takes it off the list; nothing when
    // there is no order of that id.
    std::optional<PendingOrder> confirm(int id);
    // "Cancel" in the confirmation: the order is dropped unbooked.
    bool drop(int id);

    WaitingQueue& queue() { return queue_; }
    // A PC became free after a settled session: the customer to offer it to, if any.
    std::optional<QueueEntry> offer(const sessions::TVornClient& client);

Q_SIGNALS:
    // An order waits for confirmation: the window opens "Order Confirmation" and plays the
    // order sound.
    void orderWaiting(const lanora::desk::PendingOrder& order);
    // A waiting customer may take the freed PC: the window shows "Queue User".
    void queueOffered(const lanora::desk::QueueEntry& entry, const QString& host);

private:
    void refuse(const QString& who, const QString& why);

    ServerRuntime& rt_;
    WaitingQueue queue_;
    QList<PendingOrder> pending_;
    int nextId_ = 1;
};

} // namespace lanora::desk
