/*
 * Reads and writes the café catalogue in the Cafe table and turns desk orders, owner payments and
 * orders uploaded by PCs into order-book rows. Prices are stored as integer currency through
 * toCurrency/fromCurrency, and computed totals are rounded with roundCurrency. Writes that span
 * several statements run inside a db::Database::Transaction committed at the end. An uploaded
 * order is priced entirely from the catalogue, and the client's own totals serve only as a
 * validity check.
 */
#include "desk/cafeteria.h"

#include "db/database.h"
#include "desk/journal.h"
#include "desk/system_log.h"
#include "lang/translation_table.h"
#include "net/enums.h"
#include "net/order_line.h"
#include "net/payloads.h"
#include "platform/money.h"
#include "sessions/vorn_client.h"

#include <QSqlRecord>

#include <cmath>
#include <stdexcept>

namespace lanora::desk {

namespace {

// Gives the column and parameter names as QString.
QString param(const char* name) {
    return QLatin1String(name);
}

// Columns are read by name, so the column order of "select *" does not matter.
CafeItem itemOf(const QSqlRecord& row) {
    return {row.value(param("DItemName")).toString(),
            platform::fromCurrency(row.value(param("DPrice")).toLongLong()),
            row.value(param("DQty")).toInt(), row.value(param("DItemId")).toString()};
}

// Only the first row is used. The name-or-barcode query has no ORDER BY, so when several items
// match, the database decides which one comes first.
std::optional<CafeItem> firstItem(const QList<QSqlRecord>& rows) {
    if (rows.isEmpty())
        return std::nullopt;
    return itemOf(rows.first());
}

db::Params itemParams(const CafeItem& item) {
    // The keys match the :DItemName-style placeholders of both the insert and the update. The
    // update uses DItemName as its key.
    return {{param("DItemName"), item.name},
            {param("DPrice"), platform::toCurrency(item.price)},
            {param("DQty"), item.qty},
            {param("DItemId"), item.barcode}};
}

} // namespace

QList<CafeItem> CafeCatalogue::LoadCafeItems() const {
    QList<CafeItem> items;
    for (const QSqlRecord& row : db.rows(QStringLiteral("select * from Cafe ORDER BY DItemName")))
        items.append(itemOf(row));
    return items;
}

std::optional<CafeItem> CafeCatalogue::find(const QString& name) const {
    return firstItem(
        db.rows(QStringLiteral("select * from Cafe where DItemName = :DN"), {{param("DN"), name}}));
}

std::optional<CafeItem> CafeCatalogue::findNameOrBarcode(const QString& text) const {
    // Empty text would otherwise match every item whose barcode is empty.
    if (text.isEmpty())
        return std::nullopt;
    return firstItem(
        db.rows(QStringLiteral("select * from Cafe where DItemName = :DN or DItemId = :ID"),
                {{param("DN"), text}, {param("ID"), text}}));
}

void CafeCatalogue::AddCafeItem(const CafeItem& item) const {
    db.exec(QStringLiteral("insert into Cafe (DItemName, DPrice, DQty, DItemId) "
                           "Values(:DItemName, :DPrice, :DQty, :DItemId)"),
            itemParams(item));
}

void CafeCatalogue::UpdateCafeItem(const CafeItem& item) const {
    db.exec(QStringLiteral("update Cafe set DPrice = :DPrice, DQty = :DQty, DItemId = :DItemId "
                           "where DItemName = :DItemName"),
            itemParams(item));
}

bool CafeCatalogue::DeleteCafeItemDB(const QString& name) const {
    // The row count is above 0 only when an item of that exact name existed.
    return db.exec(QStringLiteral("delete from Cafe where DItemName = :DN"),
                   {{param("DN"), name}}) > 0;
}

int CafeCatalogue::ClearCafeItems() const {
    // Returns the number of rows the delete removed.
    return db.exec(QStringLiteral("delete from Cafe"));
}

double CafeCatalogue::ItemPrice(const QString& name) const {
    const std::optional<CafeItem> item = find(name);
    return item ? item->price : 0;
}

QByteArray CafeCatalogue::menu() const {
    QByteArray menu;
    // The menu has no ORDER BY and carries no barcode. Each record is the encoding of one item's
    // name, price and stock.
    for (const QSqlRecord& row : db.rows(QStringLiteral("select * from Cafe"))) {
        const CafeItem item = itemOf(row);
        net::TCafeItem record;
        record.Name = net::ShortString<50>::fromText(item.name);
        record.Price = item.price;
        record.Qty = item.qty;
        menu.append(record.encode());
    }
    return menu;
}

bool saveCafeItem(const CafeCatalogue& catalogue, CafeItem item) {
    // The item is taken by value, so this normalization does not change the caller's copy.
    item.name = item.name.trimmed().toUpper();
    item.barcode = item.barcode.trimmed().toUpper();
    if (item.name.isEmpty() || !(item.price > 0) || item.qty <= 0)
        return false;
    // The existence check and the insert or update run in one transaction.
    db::Database::Transaction change(catalogue.db);
    if (catalogue.find(item.name))
        catalogue.UpdateCafeItem(item);
    else
        catalogue.AddCafeItem(item);
    change.commit();
    return true;
}

std::optional<BookedLine> bookDeskOrder(const OrderBook& book, const CafeCatalogue& catalogue,
                                        DeskOrder order, const QString& anonymous) {
    if (order.quantity <= 0 || order.item.isEmpty())
        return std::nullopt;
    // Only a DeskOrder gets a guest name. An empty ClientOrder owner is refused below.
    if (order.owner.isEmpty() && order.type == ordertype::DeskOrder)
        order.owner = book.NextGuestName(anonymous);
    if (order.owner.isEmpty())
        return std::nullopt;
    // A typed cost is multiplied out as it is, and the item keeps its typed text.
    BookedLine line{order.owner, order.item, order.quantity, order.quantity * order.cost};
    // A zero total means no cost was typed, so the item is looked up by name or barcode and booked
    // under its catalogue name. For example, quantity 3 of a barcode that belongs to COLA at 1.25
    // books "COLA" with total 3.75.
    if (line.total == 0) {
        const std::optional<CafeItem> item = catalogue.findNameOrBarcode(order.item);
        if (!item)
            return std::nullopt;
        line.item = item->name;
        line.total = order.quantity * item->price;
    }
    line.total = platform::roundCurrency(line.total);
    book.AddOrder(line.owner, line.item, order.type, line.total, line.quantity);
    return line;
}

double VatValue(double cost, double vatPercent) {
    // For example, cost 12.5 at 8 percent gives 1.0.
    return vatPercent > 0 ? platform::roundCurrency(cost * vatPercent / 100.0) : 0;
}

OwnerPayment ownerPaymentDue(const OrderBook& book, const QString& owner, double vatPercent) {
    OwnerPayment due;
    due.cost = book.UnpaidTotal(owner);
    due.vat = VatValue(due.cost, vatPercent);
    // The collected amount defaults to the full total, cost plus VAT.
    due.collected = due.total();
    return due;
}

OwnerPayment payOwnerOrders(const OrderBook& book, TransactionJournal& journal, SystemLog& log,
                            const QString& owner, double vatPercent,
                            std::optional<double> collected) {
    OwnerPayment paid = ownerPaymentDue(book, owner, vatPercent);
    // A cost of 0 is the only case that raises invalid_argument.
    if (paid.cost == 0)
        throw std::invalid_argument("nothing to pay");
    if (collected)
        paid.collected = *collected;
    // The same translated text serves as the log entry's type, its message and the record's
    // description.
    const QString text =
        QStringLiteral("%1: %2").arg(lang::Translate(QStringLiteral("Cafeteria Payment")), owner);
    log.Logyaz(text, text);

    // A cafeteria payment has no session, so it starts and ends at the same moment, and the owner
    // stands for both the user and the host.
    const platform::TDateTime now = book.clock.now();
    TClientRecord record;
    record.Username = owner;
    record.Hostname = owner;
    record.Desc = text;
    record.StartAt = now;
    record.EndAt = now;
    record.Cost = paid.cost;
    record.Collected = paid.collected;
    record.Vat = paid.vat;
    record.CafeCost = paid.cost;
    // The row, the stock and the paid lines land together: a failure leaves the owner owing
    // as before, and paying again books it once.
    db::Database::Transaction booking(book.db);
    journal.SetTransaction(record, op::Cafeteria);
    book.MarkPaid(owner);
    booking.commit();
    return paid;
}

double linesTotal(const QList<ClientOrderLine>& lines) {
    // Sums the line totals, which are already rounded, without rounding again.
    double sum = 0;
    for (const ClientOrderLine& line : lines)
        sum += line.total;
    return sum;
}

PricedOrder priceClientOrder(QByteArrayView body, const CafeCatalogue& catalogue) {
    PricedOrder order;
    // A refusal clears the lines, so a refused order never carries any of the lines priced before
    // the bad one.
    const auto refuse = [&order](const QString& why) {
        order.lines.clear();
        order.refusal = why;
        return order;
    };
    if (body.isEmpty())
        return refuse(QStringLiteral("the order is empty"));
    // For example, a body of 352 bytes holds two records, while 353 bytes is refused.
    if (body.size() % net::TOrderLine::RecordSize != 0)
        return refuse(QStringLiteral("%1 bytes are not whole order lines of %2 bytes")
                          .arg(body.size())
                          .arg(net::TOrderLine::RecordSize));
    for (qsizetype at = 0; at < body.size(); at += net::TOrderLine::RecordSize) {
        const net::TOrderLine line =
            net::TOrderLine::decode(body.sliced(at, net::TOrderLine::RecordSize));
        const QString name = line.Item.text();
        // The sent total is checked only for being a finite number; it is never used as a price.
        if (!std::isfinite(line.Total))
            return refuse(
                QStringLiteral("the line of \"%1\" has a total that is no number").arg(name));
        if (line.Qty < 1 || line.Qty > MaxClientOrderQuantity)
            return refuse(QStringLiteral("the line of \"%1\" has quantity %2 (1 to %3 allowed)")
                              .arg(name)
                              .arg(line.Qty)
                              .arg(MaxClientOrderQuantity));
        // Items are matched by exact name only; barcodes are not tried for uploaded lines.
        const std::optional<CafeItem> item = catalogue.find(name);
        if (!item)
            return refuse(QStringLiteral("\"%1\" is not on the menu").arg(name));
        // For example, quantity 4 of an item at 2.5 becomes a line total of 10. Stock is neither
        // checked nor changed here.
        order.lines.append({item->name, line.Qty, platform::roundCurrency(line.Qty * item->price)});
    }
    return order;
}

QString clientOrderOwner(const sessions::TVornClient& client) {
    // For example, a member session of user U1 on PC03 gives "PC03 [U1]", while any other session
    // gives "PC03".
    if (client.AccountType() == net::atMember)
        return QStringLiteral("%1 [%2]").arg(client.Host(), client.User());
    return client.Host();
}

} // namespace lanora::desk
