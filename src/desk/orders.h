#pragma once

#include "platform/clock.h"

#include <QList>
#include <QString>

namespace lanora::db {
class Database;
}
namespace lanora::sessions {
class TVornClient;
class TVornClients;
} // namespace lanora::sessions

namespace lanora::desk {

class ServerRuntime;

// `DType` of an order line: what booked it.
namespace ordertype {
inline constexpr int ClientOrder = 0; // ordered from a client PC
inline constexpr int DeskOrder = 1;   // booked at the desk
inline constexpr int Timer = 2;       // booked on a standalone timer
inline constexpr int Print = 3;       // pages printed
inline constexpr int Transfer = 4;    // a session's price moved onto another PC
inline constexpr int UsbFile = 5;     // bytes copied to USB media
} // namespace ordertype

// One unpaid line of an owner's orders.
struct UnpaidOrder {
    QString item;
    int quantity = 1;
    double total = 0; // line total
};

// The few operations on the order book (`Orders`) that the session commands and the payment
// need. An owner is a host name or a person's name. When `clients` is given, the PC an owner
// stands for (by host name, else by session user) gets its new cafeteria amount.
struct OrderBook {
    db::Database& db;
    const platform::Clock& clock;
    QString cashier;                           // who books the lines
    sessions::TVornClients* clients = nullptr; // may be null: no PC is updated

    // The sum of the owner's unpaid lines; 0 without any.
    double UnpaidTotal(const QString& owner) const;
    // The owner's unpaid lines, by item.
    QList<UnpaidOrder> UnpaidOrders(const QString& owner) const;
    // Books an unpaid line; nothing for an empty owner.
    void AddOrder(const QString& owner, const QString& item, int type, double total,
                  int quantity) const;
    // Gives the old owner's unpaid lines to the new owner; the number of lines moved.
    int MoveOrders(const QString& oldOwner, const QString& newOwner) const;
    // The owner's unpaid lines become paid today; the number of lines paid.
    int MarkPaid(const QString& owner) const;

private:
    void refreshCafeteria(sessions::TVornClient* client) const;
    sessions::TVornClient* clientOf(const QString& owner) const;
};

// The order book of the running server, booking for its operator.
OrderBook orderBook(ServerRuntime& rt);

// A PC became free after a settled or cancelled session: this is where a waiting customer
// would be offered it. The server keeps no waiting queue, so nobody is waiting.
inline void offerWaitingQueue(const sessions::TVornClient&) {}

} // namespace lanora::desk
