#pragma once

#include "platform/clock.h"

#include <QList>
#include <QString>

namespace lanora::db {
class Database;
}
namespace lanora::server {
class TVornClass;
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

// One unpaid line as the order lists show it.
struct OrderLine {
    qint64 id = 0; // `DID`
    QString owner;
    QString item;
    int quantity = 1;
    double total = 0;
    int type = ordertype::DeskOrder;
};

// An owner with unpaid lines, with the type of its first line (what its icon shows). Print
// lines stand apart: an owner with print lines and other lines is listed twice.
struct OrderOwner {
    QString owner;
    int type = ordertype::DeskOrder;
};

// The order book (`Orders`) of one branch. An owner is a host name or a person's name; two
// branches may each have a PC of one name, so the book books, finds and pays only the lines of
// its own branch. When `clients` is given, the PC an owner stands for (by host name, else by
// session user) gets its new cafeteria amount.
struct OrderBook {
    db::Database& db;
    const platform::Clock& clock;
    QString cashier;                           // who books the lines
    sessions::TVornClients* clients = nullptr; // may be null: no PC is updated
    QString branch = QString();                // whose lines these are

    // The sum of the owner's unpaid lines; 0 without any.
    double UnpaidTotal(const QString& owner) const;
    // The owner's unpaid lines, by item.
    QList<UnpaidOrder> UnpaidOrders(const QString& owner) const;
    // Books an unpaid line; nothing for an empty owner.
    void AddOrder(const QString& owner, const QString& item, int type, double total,
                  int quantity) const;
    // Gives the old owner's unpaid lines to the new owner; the number of lines moved.
    int MoveOrders(const QString& oldOwner, const QString& newOwner) const;
    // The owner's unpaid lines become paid today and the catalogue stock of their items goes
    // down by their quantities, never below 0; the number of lines paid. One change, nested in
    // the caller's transaction when one is open: whichever path pays lines counts them here.
    int MarkPaid(const QString& owner) const;

    // A line kept up to date by its key (a print job): an unpaid line of that key grows to the
    // larger quantity at unitPrice; a paid line is settled money and its key books nothing
    // more. A key that may repeat (job numbers after a spooler restart) is made unique by the
    // caller, e.g. printer, job and submission time together.
    void UpsertOrderByDesc(const QString& owner, const QString& item, double unitPrice,
                           int quantity, const QString& key) const;
    // The owner's unpaid lines, by item.
    QList<OrderLine> OwnerOrders(const QString& owner) const;
    // Every owner with unpaid lines, in booking order.
    QList<OrderOwner> UnpaidOwners() const;
    // Deletes one unpaid line of the branch; false when there is none of that id (paid lines
    // stay for the reports).
    bool DeleteOrderLine(qint64 id) const;
    // Deletes the owner's unpaid lines; the number deleted.
    int CancelOwnerOrders(const QString& owner) const;
    // The first walk-in name ("Guest #1", "Guest #2", ...) that owns no unpaid line.
    QString NextGuestName(const QString& anonymous) const;

private:
    QString rowBranch() const;
    void countStockDown(const QString& owner) const;
    void refreshCafeteria(sessions::TVornClient* client) const;
    sessions::TVornClient* clientOf(const QString& owner) const;
};

// The order book of the running server, booking for its operator.
OrderBook orderBook(ServerRuntime& rt);

// A PC became free after a settled or cancelled session: the waiting queue offers it to the
// customer waiting for it.
void offerWaitingQueue(server::TVornClass& hub, sessions::TVornClient& client);

} // namespace lanora::desk
