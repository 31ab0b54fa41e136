/*
 * Keeps the orders PCs upload until the desk confirms or drops them, and offers waiting-queue
 * entries to PCs. bind must run before anything else, since it connects the TCP channel's menu and
 * order signals and the server hook that offers the queue. An arriving order is priced immediately
 * and kept only in memory in pending_, with ids taken from nextId_. Only confirm writes an order's
 * lines to the order book, and drop discards an order without writing anything.
 */
#include "desk/cafeteria_desk.h"

#include "db/database.h"
#include "desk/server_runtime.h"
#include "desk/system_log.h"
#include "lang/translation_table.h"
#include "server/server_hooks.h"
#include "server/tcp_channel.h"
#include "sessions/vorn_client.h"

namespace lanora::desk {

CafeDesk::CafeDesk(ServerRuntime& rt, QObject* parent)
    : QObject(parent), rt_(rt), queue_(rt.registry(), rt.clock()) {}

// A queued connection would return before menu is filled.
void CafeDesk::bind(server::TcpChannel& tcp, server::ServerHooks& hooks) {
    // The channel reads the menu back as soon as the signal returns.
    connect(
        &tcp, &server::TcpChannel::onCafe, this,
        [this](sessions::TVornClient* client, QByteArray& menu) { menu.append(menuFor(client)); },
        Qt::DirectConnection);
    connect(&tcp, &server::TcpChannel::onOrder, this,
            [this](sessions::TVornClient* client, const QByteArray& order) {
                orderArrived(client, order);
            });
    hooks.offerWaitingQueue = [this](sessions::TVornClient& client) { offer(client); };
}

QByteArray CafeDesk::menuFor(const sessions::TVornClient* client) const {
    // A request from no listed client gets an empty menu.
    if (client == nullptr)
        return {};
    return CafeCatalogue{rt_.database()}.menu();
}

void CafeDesk::refuse(const QString& who, const QString& why) {
    const QString type = lang::Translate(QStringLiteral("Order Refused"));
    rt_.systemLog().Logyaz(type, QStringLiteral("%1: %2: %3").arg(type, who, why));
    // Besides the system log entry, the refusal is also written as a Qt warning.
    qWarning("lanora-server: order from %s refused: %s", qPrintable(who), qPrintable(why));
}

void CafeDesk::orderArrived(const sessions::TVornClient* client, const QByteArray& body) {
    if (client == nullptr) {
        refuse(QStringLiteral("?"), QStringLiteral("the sender is no listed PC"));
        return;
    }
    // The limit is checked before any pricing or database reads.
    if (pending_.size() >= MaxPendingOrders) {
        refuse(client->Host(), QStringLiteral("%1 orders already wait").arg(MaxPendingOrders));
        return;
    }
    PricedOrder priced = priceClientOrder(body, CafeCatalogue{rt_.database()});
    if (!priced.refusal.isEmpty()) {
        refuse(client->Host(), priced.refusal);
        return;
    }
    PendingOrder order;
    // Ids only increase, so a dropped or confirmed id is not handed out again while this object
    // lives.
    order.id = nextId_++;
    order.owner = clientOrderOwner(*client);
    order.host = client->Host();
    order.at = rt_.clock().now();
    order.lines = std::move(priced.lines);
    pending_.append(order);
    Q_EMIT orderWaiting(order);
}

// The order is copied before removal. All of its lines are added in one transaction, and it leaves
// pending_ only after the commit, so an exception while adding keeps it pending.
std::optional<PendingOrder> CafeDesk::confirm(int id) {
    for (qsizetype i = 0; i < pending_.size(); ++i) {
        if (pending_[i].id != id)
            continue;
        const PendingOrder order = pending_[i];
        const OrderBook book = orderBook(rt_);
        db::Database::Transaction booking(rt_.database());
        for (const ClientOrderLine& line : order.lines)
            book.AddOrder(order.owner, line.item, ordertype::ClientOrder, line.total,
                          line.quantity);
        booking.commit();
        pending_.removeAt(i);
        return order;
    }
    return std::nullopt;
}

bool CafeDesk::drop(int id) {
    // Returns true when at least one pending order had that id.
    return pending_.removeIf([id](const PendingOrder& o) { return o.id == id; }) > 0;
}

std::optional<QueueEntry> CafeDesk::offer(const sessions::TVornClient& client) {
    // queueOffered is emitted only when the queue has an entry to offer for that host.
    std::optional<QueueEntry> entry = queue_.offerFor(client.Host());
    if (entry)
        Q_EMIT queueOffered(*entry, client.Host());
    return entry;
}

} // namespace lanora::desk
