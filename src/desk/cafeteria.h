#pragma once

#include "desk/orders.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace lanora::db {
class Database;
}

namespace lanora::desk {

class SystemLog;
class TransactionJournal;

// One catalogue item (`Cafe`).
struct CafeItem {
    QString name; // the key of every lookup
    double price = 0;
    int qty = 0; // stock
    QString barcode;
};

// The catalogue the café sells from.
struct CafeCatalogue {
    db::Database& db;

    // Every item by name.
    QList<CafeItem> LoadCafeItems() const;
    // The item of exactly that name.
    std::optional<CafeItem> find(const QString& name) const;
    // The item of that name or barcode, as the order pages look a typed text up.
    std::optional<CafeItem> findNameOrBarcode(const QString& text) const;
    void AddCafeItem(const CafeItem& item) const;
    void UpdateCafeItem(const CafeItem& item) const; // by name
    bool DeleteCafeItemDB(const QString& name) const;
    int ClearCafeItems() const;
    // The unit price of the item of exactly that name; 0 when there is none.
    double ItemPrice(const QString& name) const;

    // The menu a client PC browses: one 172-byte record per item, in table order.
    QByteArray menu() const;
};

// The catalogue editor's "Add": upper-case name and barcode; a name, a price above 0 and a
// stock above 0, else nothing is stored (false). Updates the item of that name, else adds it.
bool saveCafeItem(const CafeCatalogue& catalogue, CafeItem item);

// A line booked at the desk, as "Add" on the order pages books it.
struct DeskOrder {
    QString owner; // empty on the "Orders" page: the next walk-in name
    QString item;  // a catalogue name, a barcode or free text
    int quantity = 1;
    double cost = 0; // unit price typed; 0: the catalogue's
    int type = ordertype::DeskOrder;
};

// What "Add" booked.
struct BookedLine {
    QString owner;
    QString item;
    int quantity = 0;
    double total = 0;
};

// Books a desk order. Without a cost the item is looked up by name or barcode and booked under
// its catalogue name at its price; free text is booked only with a cost. Nothing is booked
// (nothing returned) for an unknown item without a cost, an empty item, an owner that stays
// empty or a quantity below 1.
std::optional<BookedLine> bookDeskOrder(const OrderBook& book, const CafeCatalogue& catalogue,
                                        DeskOrder order, const QString& anonymous);

// The VAT on a cafeteria cost at vatPercent (0 or less: none), to four decimal places.
double VatValue(double cost, double vatPercent);

// What the "Orders" page settled for an owner.
struct OwnerPayment {
    double cost = 0;
    double vat = 0;
    double collected = 0;
    double total() const { return cost + vat; }
};

// What the "Orders" page proposes for an owner: the unpaid total and its VAT.
OwnerPayment ownerPaymentDue(const OrderBook& book, const QString& owner, double vatPercent);

// The "Orders" page's payment of an owner's lines: the log entry, the cafeteria row (cost,
// VAT, collected), the stock and the lines marked paid, the last three as one change. Throws
// std::invalid_argument when the owner has nothing to pay.
OwnerPayment payOwnerOrders(const OrderBook& book, TransactionJournal& journal, SystemLog& log,
                            const QString& owner, double vatPercent,
                            std::optional<double> collected);

// A line of an order sent from a client PC, priced by the server.
struct ClientOrderLine {
    QString item;
    int quantity = 0;
    double total = 0; // quantity × catalogue price
};

// What the lines cost together.
double linesTotal(const QList<ClientOrderLine>& lines);

// The most of one item a PC may order in one line: a café's order, not a stock count.
inline constexpr int MaxClientOrderQuantity = 99;

// An order sent from a client PC, read and priced: the lines, or why it is refused whole.
struct PricedOrder {
    QList<ClientOrderLine> lines;
    QString refusal; // empty: accepted
    double total() const { return linesTotal(lines); }
};

// Reads an uploaded order (a stream of 176-byte records) and prices every line at the
// catalogue: the total a PC sends is never taken. The whole order is refused when the body
// is empty or not a whole number of records, or when any line names an unknown item, has a
// quantity below 1 or above MaxClientOrderQuantity, or a total that is not a number.
PricedOrder priceClientOrder(QByteArrayView body, const CafeCatalogue& catalogue);

// Who an order sent from a PC belongs to: the host, with the member's name in brackets for a
// member session.
QString clientOrderOwner(const sessions::TVornClient& client);

} // namespace lanora::desk
