/*
 * Books, lists, moves, pays and deletes the lines of the Orders table for one branch; every
 * statement filters on the branch's row value. Amounts are stored as integer currency units
 * (toCurrency) and read back with fromCurrency. After a change that affects an owner, clientOf
 * finds the PC that owner stands for, and refreshCafeteria writes that PC's new unpaid total to
 * it. MarkPaid counts stock down and marks lines paid inside one database transaction. orderBook
 * builds a book from the running server's database, clock, operator and client list.
 */
#include "desk/orders.h"

#include "db/database.h"
#include "desk/journal.h"
#include "desk/server_runtime.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/vorn_clients.h"

#include <QPair>
#include <QSet>
#include <QSqlRecord>

#include <cmath>

namespace lanora::desk {

namespace {

// Turns a placeholder name into the QString key used in the bind maps.
QString param(const char* name) {
    return QLatin1String(name);
}

} // namespace

// The value every query compares DBranch with; this keeps lines of same-named PCs in different
// branches apart.
QString OrderBook::rowBranch() const {
    return desk::rowBranch(branch);
}

double OrderBook::UnpaidTotal(const QString& owner) const {
    const auto sum = db.scalar(
        QStringLiteral("Select SUM(DCost) from Orders "
                       "where DBranch = :Branch and DUser = :User and DPayed = :Payed"),
        {{param("Branch"), rowBranch()}, {param("User"), owner}, {param("Payed"), false}});
    // SUM gives NULL when the owner has no unpaid line, and an empty optional means no value came
    // back; both cases yield 0.
    if (!sum || sum->isNull())
        return 0;
    return platform::fromCurrency(sum->toLongLong());
}

QList<UnpaidOrder> OrderBook::UnpaidOrders(const QString& owner) const {
    QList<UnpaidOrder> lines;
    // Built from OwnerOrders, so the lines keep its order: by item, then by DID.
    for (const OrderLine& line : OwnerOrders(owner))
        lines.append({line.item, line.quantity, line.total});
    return lines;
}

void OrderBook::AddOrder(const QString& owner, const QString& item, int type, double total,
                         int quantity) const {
    if (owner.isEmpty())
        return;
    // DDate stores only the whole-day part of now (std::floor), while DTime keeps the full moment.
    const platform::TDateTime now = clock.now();
    db.exec(QStringLiteral(
                "insert into Orders "
                "(DUser, DItem, DQty, DCost, DPayed, DDate, DTime, DType, DCashier, DBranch) "
                "Values (:DUser, :DItem, :DQty, :DCost, :DPayed, :DDate, :DTime, "
                ":DType, :DCashier, :DBranch)"),
            {{param("DUser"), owner},
             {param("DItem"), item},
             {param("DQty"), quantity},
             {param("DCost"), platform::toCurrency(total)},
             {param("DPayed"), false},
             {param("DDate"), std::floor(now)},
             {param("DTime"), now},
             {param("DType"), type},
             {param("DCashier"), cashier},
             {param("DBranch"), rowBranch()}});
    // Only client and desk orders refresh the PC here; timer, print, transfer and USB lines leave
    // its cafeteria amount as it was.
    if (type == ordertype::ClientOrder || type == ordertype::DeskOrder)
        refreshCafeteria(clientOf(owner));
}

int OrderBook::MoveOrders(const QString& oldOwner, const QString& newOwner) const {
    const int moved =
        db.exec(QStringLiteral("update Orders set DUser = :New "
                               "where (DBranch = :Branch and DPayed = :Payed and DUser = :Old)"),
                {{param("New"), newOwner},
                 {param("Branch"), rowBranch()},
                 {param("Payed"), false},
                 {param("Old"), oldOwner}});
    sessions::TVornClient* from = clientOf(oldOwner);
    sessions::TVornClient* to = clientOf(newOwner);
    // Both PCs are refreshed only when both owners resolve to a PC; if either is missing, neither
    // amount is rewritten.
    if (from && to) {
        refreshCafeteria(from);
        refreshCafeteria(to);
    }
    return moved;
}

int OrderBook::MarkPaid(const QString& owner) const {
    db::Database::Transaction payment(db);
    // The stock count must run before the update, because it selects the lines that are still
    // unpaid; after the update it would find none.
    countStockDown(owner);
    const int paid = db.exec(QStringLiteral("update Orders set DPayed = :D, DDate = :Tarih "
                                            "where DBranch = :Branch and DUser = :Owner "
                                            "and DPayed = :Unpaid"),
                             {{param("D"), true},
                              {param("Branch"), rowBranch()},
                              {param("Tarih"), std::floor(clock.now())},
                              {param("Owner"), owner},
                              {param("Unpaid"), false}});
    payment.commit();
    // The PC is refreshed after the commit, so it reads the committed state, in which the owner
    // has no unpaid lines left.
    refreshCafeteria(clientOf(owner));
    return paid;
}

// Exactly the lines about to be marked paid; each item's count changes in one statement, so a
// sale booked meanwhile elsewhere is never written over. Items not in the catalogue change
// nothing.
void OrderBook::countStockDown(const QString& owner) const {
    const QList<QSqlRecord> sold = db.rows(
        QStringLiteral("select DItem, SUM(DQty) from Orders "
                       "where DBranch = :Branch and DUser = :Owner and DPayed = :Unpaid "
                       "group by DItem"),
        {{param("Branch"), rowBranch()}, {param("Owner"), owner}, {param("Unpaid"), false}});
    // Example: stock 5, sold 3 gives 2; stock 2, sold 3 gives 0; a NULL stock counts as 0 and
    // gives 0. The same quantity is bound to both :Q and :Sold.
    for (const QSqlRecord& row : sold) {
        const qint64 quantity = row.value(1).toLongLong();
        if (quantity <= 0)
            continue;
        db.exec(QStringLiteral("update Cafe set DQty = CASE WHEN COALESCE(DQty, 0) > :Q "
                               "THEN DQty - :Sold ELSE 0 END where DItemName = :N"),
                {{param("Q"), quantity}, {param("Sold"), quantity}, {param("N"), row.value(0)}});
    }
}

void OrderBook::UpsertOrderByDesc(const QString& owner, const QString& item, double unitPrice,
                                  int quantity, const QString& key) const {
    // Every line with this key in the branch is fetched, paid or not, so that a paid line can stop
    // the upsert.
    const QList<QSqlRecord> found =
        db.rows(QStringLiteral("select DID, DQty, DPayed from Orders "
                               "where DDesc = :D and DBranch = :Branch"),
                {{param("D"), key}, {param("Branch"), rowBranch()}});
    // A paid line is settled money: a later report of its key changes nothing.
    for (const QSqlRecord& row : found) {
        if (row.value(2).toBool())
            return;
    }
    // Only the first matching line is updated. Example: the stored quantity is 2, the job reports
    // 5 at 0.10, so the line becomes quantity 5 with cost 0.50. A report of 1 changes nothing,
    // because the quantity only grows.
    if (!found.isEmpty()) {
        const QSqlRecord& line = found.first();
        if (line.value(1).toInt() < quantity)
            db.exec(QStringLiteral("update Orders set DQty = :Qty, DCost = :Cost "
                                   "where DID = :ID and DPayed = :Unpaid"),
                    {{param("Qty"), quantity},
                     {param("Cost"), platform::toCurrency(unitPrice * quantity)},
                     {param("ID"), line.value(0)},
                     {param("Unpaid"), false}});
        return;
    }
    // A key seen for the first time books a new Print line that carries the key in DDesc.
    const platform::TDateTime now = clock.now();
    db.exec(QStringLiteral("insert into Orders (DUser, DItem, DQty, DCost, DPayed, DDate, DTime, "
                           "DType, DCashier, DDesc, DBranch) Values (:DUser, :DItem, :DQty, "
                           ":DCost, :DPayed, :DDate, :DTime, :DType, :DCashier, :DDesc, :DBranch)"),
            {{param("DUser"), owner},
             {param("DItem"), item},
             {param("DQty"), quantity},
             {param("DCost"), platform::toCurrency(unitPrice * quantity)},
             {param("DPayed"), false},
             {param("DDate"), std::floor(now)},
             {param("DTime"), now},
             {param("DType"), ordertype::Print},
             {param("DCashier"), cashier},
             {param("DDesc"), key},
             {param("DBranch"), rowBranch()}});
}

QList<OrderLine> OrderBook::OwnerOrders(const QString& owner) const {
    QList<OrderLine> lines;
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("select DID, DUser, DItem, DQty, DCost, DType from Orders "
                               "where DBranch = :Branch and DUser = :User and DPayed = :Payed "
                               "ORDER BY DItem, DID"),
                {{param("Branch"), rowBranch()}, {param("User"), owner}, {param("Payed"), false}});
    // Each row is mapped column by column in the order of the select, and DCost is converted from
    // currency units.
    for (const QSqlRecord& row : rows)
        lines.append({row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
                      row.value(3).toInt(), platform::fromCurrency(row.value(4).toLongLong()),
                      row.value(5).toInt()});
    return lines;
}

QList<OrderOwner> OrderBook::UnpaidOwners() const {
    QList<OrderOwner> owners;
    // Owners are deduplicated on the pair (owner, is-print). Example: PC1 books a desk line, then
    // a print line, then another desk line; this gives two entries, (PC1, DeskOrder) and (PC1,
    // Print).
    QSet<QPair<QString, bool>> seen;
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("select DUser, DType from Orders "
                               "where DBranch = :Branch and DPayed = :Payed ORDER BY DID"),
                {{param("Branch"), rowBranch()}, {param("Payed"), false}});
    for (const QSqlRecord& row : rows) {
        const QString owner = row.value(0).toString();
        const int type = row.value(1).toInt();
        // Rows come in DID order, so each entry keeps the type of its earliest line.
        if (!seen.contains({owner, type == ordertype::Print})) {
            seen.insert({owner, type == ordertype::Print});
            owners.append({owner, type});
        }
    }
    return owners;
}

bool OrderBook::DeleteOrderLine(qint64 id) const {
    // The owner is read first for two reasons: to check that the line is unpaid and in this
    // branch, and to know which PC to refresh after the delete.
    const QVariant owner =
        db.scalar(QStringLiteral("select DUser from Orders "
                                 "where DID = :ID and DBranch = :Branch "
                                 "and DPayed = :Payed"),
                  {{param("ID"), id}, {param("Branch"), rowBranch()}, {param("Payed"), false}})
            .value_or(QVariant());
    if (owner.isNull())
        return false;
    // The delete itself does not filter on branch; the lookup above has already limited the id to
    // this branch.
    db.exec(QStringLiteral("delete from Orders where DID = :ID and DPayed = :Payed"),
            {{param("ID"), id}, {param("Payed"), false}});
    refreshCafeteria(clientOf(owner.toString()));
    return true;
}

int OrderBook::CancelOwnerOrders(const QString& owner) const {
    const int deleted =
        db.exec(QStringLiteral("delete from Orders "
                               "where DBranch = :Branch and DUser = :User and DPayed = :Payed"),
                {{param("Branch"), rowBranch()}, {param("User"), owner}, {param("Payed"), false}});
    // The refresh runs even when no line was deleted.
    refreshCafeteria(clientOf(owner));
    return deleted;
}

QString OrderBook::NextGuestName(const QString& anonymous) const {
    QSet<QString> owners;
    for (const OrderOwner& o : UnpaidOwners())
        owners.insert(o.owner);
    // Example: with anonymous "Guest" and unpaid owners "Guest #1" and "Guest #3", the result is
    // "Guest #2". The loop ends because the set of owners is finite.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1 #%2").arg(anonymous).arg(n);
        if (!owners.contains(name))
            return name;
    }
}

sessions::TVornClient* OrderBook::clientOf(const QString& owner) const {
    // Without a client list or an owner, no PC is looked up. Otherwise the lookup by host name
    // wins over the lookup by session user.
    if (!clients || owner.isEmpty())
        return nullptr;
    if (sessions::TVornClient* byHost = clients->GetFromHost(owner))
        return byHost;
    return clients->GetFromUser(owner);
}

// A PC's cafeteria amount covers what was booked on its host or, failing that, on its user.
void OrderBook::refreshCafeteria(sessions::TVornClient* client) const {
    if (!client)
        return;
    double total = UnpaidTotal(client->Host());
    // The user's lines count only when the host has none, so the two totals are never added
    // together.
    if (total == 0 && !client->User().isEmpty())
        total = UnpaidTotal(client->User());
    client->setCafeteria(total);
}

// The cashier is the runtime's current operator, and the clients are the hub's PC list, so
// refreshes reach the live PCs.
OrderBook orderBook(ServerRuntime& rt) {
    return {rt.database(), rt.clock(), rt.operatorName(), &rt.hub().VornClients(), rt.branch()};
}

// Passes the freed PC to the hub's hooks.
void offerWaitingQueue(server::TVornClass& hub, sessions::TVornClient& client) {
    hub.hooks().offerWaitingQueue(client);
}

} // namespace lanora::desk
