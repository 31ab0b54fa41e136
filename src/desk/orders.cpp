#include "desk/orders.h"

#include "db/database.h"
#include "desk/server_runtime.h"
#include "platform/money.h"
#include "sessions/vorn_clients.h"

#include <cmath>

namespace lanora::desk {

namespace {

QString param(const char* name) {
    return QLatin1String(name);
}

} // namespace

double OrderBook::UnpaidTotal(const QString& owner) const {
    const auto sum = db.scalar(
        QStringLiteral("Select SUM(DCost) from Orders where DUser = :User and DPayed = :Payed"),
        {{param("User"), owner}, {param("Payed"), false}});
    if (!sum || sum->isNull())
        return 0;
    return platform::fromCurrency(sum->toLongLong());
}

QList<UnpaidOrder> OrderBook::UnpaidOrders(const QString& owner) const {
    QList<UnpaidOrder> lines;
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("select DItem, DQty, DCost from Orders "
                               "where DUser = :U and DPayed = :D ORDER BY DItem, DID"),
                {{param("U"), owner}, {param("D"), false}});
    for (const QSqlRecord& row : rows)
        lines.append({row.value(0).toString(), row.value(1).toInt(),
                      platform::fromCurrency(row.value(2).toLongLong())});
    return lines;
}

void OrderBook::AddOrder(const QString& owner, const QString& item, int type, double total,
                         int quantity) const {
    if (owner.isEmpty())
        return;
    const platform::TDateTime now = clock.now();
    db.exec(QStringLiteral("insert into Orders "
                           "(DUser, DItem, DQty, DCost, DPayed, DDate, DTime, DType, DCashier) "
                           "Values (:DUser, :DItem, :DQty, :DCost, :DPayed, :DDate, :DTime, "
                           ":DType, :DCashier)"),
            {{param("DUser"), owner},
             {param("DItem"), item},
             {param("DQty"), quantity},
             {param("DCost"), platform::toCurrency(total)},
             {param("DPayed"), false},
             {param("DDate"), std::floor(now)},
             {param("DTime"), now},
             {param("DType"), type},
             {param("DCashier"), cashier}});
    if (type == ordertype::ClientOrder || type == ordertype::DeskOrder)
        refreshCafeteria(clientOf(owner));
}

int OrderBook::MoveOrders(const QString& oldOwner, const QString& newOwner) const {
    const int moved =
        db.exec(QStringLiteral("update Orders set DUser = :New "
                               "where (DPayed = :Payed and DUser = :Old)"),
                {{param("New"), newOwner}, {param("Payed"), false}, {param("Old"), oldOwner}});
    sessions::TVornClient* from = clientOf(oldOwner);
    sessions::TVornClient* to = clientOf(newOwner);
    if (from && to) {
        refreshCafeteria(from);
        refreshCafeteria(to);
    }
    return moved;
}

int OrderBook::MarkPaid(const QString& owner) const {
    const int paid = db.exec(QStringLiteral("update Orders set DPayed = :D, DDate = :Tarih "
                                            "where DUser = :Owner and DPayed = :Unpaid"),
                             {{param("D"), true},
                              {param("Tarih"), std::floor(clock.now())},
                              {param("Owner"), owner},
                              {param("Unpaid"), false}});
    refreshCafeteria(clientOf(owner));
    return paid;
}

sessions::TVornClient* OrderBook::clientOf(const QString& owner) const {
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
    if (total == 0 && !client->User().isEmpty())
        total = UnpaidTotal(client->User());
    client->setCafeteria(total);
}

OrderBook orderBook(ServerRuntime& rt) {
    return {rt.database(), rt.clock(), rt.operatorName(), &rt.hub().VornClients()};
}

} // namespace lanora::desk
