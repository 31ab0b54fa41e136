/*
 * Registers the cafeteria's control-channel commands: the catalogue ("cafe ..."), booking and
 * settling order-book lines ("order", "orders ..."), the PC orders that wait for confirmation, and
 * the waiting queue. Each command is a free function that takes the runtime and the parsed
 * request, returns a JSON object, and reports any refusal by throwing ControlError. Catalogue
 * commands build a fresh CafeCatalogue over the runtime's database on each call. Order-book
 * commands go through orderBook(rt), while pending PC orders and the queue live on rt.cafe().
 * addCafeCommands binds every function to a pointer to the runtime, so the runtime must outlive
 * the command table.
 */
#include "desk/cafe_commands.h"

#include "db/database.h"
#include "desk/cafeteria.h"
#include "desk/cafeteria_desk.h"
#include "desk/control_commands.h"
#include "desk/server_runtime.h"
#include "desk/waiting_queue.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/vorn_clients.h"
#include "settings/settings_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlRecord>

#include <stdexcept>

namespace lanora::desk {

namespace {

// Turns the literal JSON keys and option names used below into QString.
QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Stock and quantities a person types: whole numbers the `DQty` fields hold.
constexpr qint64 MaxStock = 1'000'000;
// MaxQuantity bounds the QTY of a desk "order" line. Lines a PC uploads are bounded by
// MaxClientOrderQuantity instead.
constexpr qint64 MaxQuantity = 10'000;

// Formats order, pending and queue times as ISO 8601 text. orders feeds it the DTime column read
// as a double.
QString dateTimeText(platform::TDateTime at) {
    return platform::toQDateTime(at).toString(Qt::ISODate);
}

// The item's qty is reported under "stock".
QJsonObject itemJson(const CafeItem& item) {
    return {{key("name"), item.name},
            {key("price"), item.price},
            {key("stock"), item.qty},
            {key("barcode"), item.barcode}};
}

// Each line carries the total the server priced it at, and the order's total comes from its own
// total().
QJsonObject pendingJson(const PendingOrder& order) {
    QJsonArray lines;
    for (const ClientOrderLine& line : order.lines)
        lines.append(QJsonObject{{key("item"), line.item},
                                 {key("quantity"), line.quantity},
                                 {key("total"), line.total}});
    return {{key("id"), order.id},         {key("owner"), order.owner},
            {key("host"), order.host},     {key("at"), dateTimeText(order.at)},
            {key("total"), order.total()}, {key("lines"), lines}};
}

// The id is cast to qint64 before it becomes a JSON value.
QJsonObject entryJson(const QueueEntry& e) {
    return {{key("id"), qint64(e.id)},
            {key("user"), e.user},
            {key("host"), e.host},
            {key("time"), dateTimeText(e.time)}};
}

// Builds a catalogue view that only refers to the runtime's database, so each command can build
// its own.
CafeCatalogue catalogue(ServerRuntime& rt) {
    return {rt.database()};
}

// ---- cafe ----------------------------------------------------------------------------------

QJsonObject cafeList(ServerRuntime& rt, const ControlRequest&) {
    // Items come back in name order, the order LoadCafeItems selects them in.
    QJsonArray items;
    for (const CafeItem& item : catalogue(rt).LoadCafeItems())
        items.append(itemJson(item));
    return {{key("items"), items}};
}

// "add" and "edit" store as the editor's "Add" does: an upper-case name, a price and a stock
// above 0. What a request leaves out keeps the stored value.
QJsonObject cafeSave(ServerRuntime& rt, const ControlRequest& r, bool mustExist) {
    // The name is trimmed and upper-cased first, so the lookup matches the form saveCafeItem
    // stores. For example, "cafe edit cola --price 2" finds COLA.
    const CafeCatalogue cafe = catalogue(rt);
    const QString name = r.arg(0).trimmed().toUpper();
    const std::optional<CafeItem> stored = cafe.find(name);
    // Only "edit" refuses an unknown name. "add" of an existing name starts from the stored item
    // and so updates it.
    if (mustExist && !stored)
        throw ControlError(QStringLiteral("there is no item %1").arg(name));
    // A new item starts with price 0 and stock 0. "add" therefore passes the checks below only
    // when it gives both --price and --stock. For example, editing a stored COLA at 1.5 with stock
    // 10 using --price 2 yields COLA at 2 with stock 10.
    CafeItem item = stored.value_or(CafeItem{name, 0, 0, {}});
    if (const auto price = r.text(key("price")))
        item.price = r.amount(*price, key("price"));
    if (const auto stock = r.text(key("stock")))
        item.qty = int(r.integer(*stock, key("stock"), 1, MaxStock));
    if (const auto barcode = r.text(key("barcode")))
        item.barcode = *barcode;
    // The test is written as !(price > 0) so that a NaN price fails as well. Price and stock are
    // checked here to give option-specific messages; after these checks, saveCafeItem only refuses
    // an empty name.
    if (!(item.price > 0))
        throw ControlError(QStringLiteral("--price must be more than 0"));
    if (item.qty <= 0)
        throw ControlError(QStringLiteral("--stock must be more than 0"));
    if (!saveCafeItem(cafe, item))
        throw ControlError(QStringLiteral("the item needs a name"));
    // The item is read back so the reply shows the stored form, including the barcode that
    // saveCafeItem upper-cased.
    return itemJson(*cafe.find(name));
}

QJsonObject cafeDelete(ServerRuntime& rt, const ControlRequest& r) {
    // The name is normalized as in cafeSave. A false result from DeleteCafeItemDB means no row had
    // that name.
    const QString name = r.arg(0).trimmed().toUpper();
    if (!catalogue(rt).DeleteCafeItemDB(name))
        throw ControlError(QStringLiteral("there is no item %1").arg(name));
    return {{key("deleted"), name}};
}

QJsonObject cafeClear(ServerRuntime& rt, const ControlRequest&) {
    // Replies with the count ClearCafeItems returns from the delete.
    return {{key("deleted"), catalogue(rt).ClearCafeItems()}};
}

// ---- order and orders ----------------------------------------------------------------------

// "order OWNER ITEM QTY" books as the order panel beside the monitoring view does for a listed
// PC (type 0), and as the "Orders" page does for anyone else; "--guest" is the page's empty
// owner: the next walk-in name.
QJsonObject order(ServerRuntime& rt, const ControlRequest& r) {
    const bool guest = r.flag(key("guest"));
    // "--guest" takes ITEM QTY. The other form takes OWNER ITEM QTY, and first is the index of
    // ITEM in each form.
    if (r.args().size() != (guest ? 2 : 3))
        throw ControlError(QStringLiteral("usage: order HOST|USER ITEM QTY, or order --guest "
                                          "ITEM QTY"));
    const int first = guest ? 0 : 1;
    DeskOrder desk;
    desk.owner = guest ? QString() : r.arg(0);
    desk.item = r.arg(first);
    // QTY is limited to 1..MaxQuantity.
    desk.quantity = int(r.integer(r.arg(first + 1), key("QTY"), 1, MaxQuantity));
    // Without --cost, desk.cost stays 0, and bookDeskOrder then prices the line from the
    // catalogue.
    if (const auto cost = r.text(key("cost")))
        desk.cost = r.amount(*cost, key("cost"));
    // An owner that names a listed client's host is booked as a ClientOrder, and anything else as
    // a DeskOrder. --guest never looks up a client, so its empty owner stays a DeskOrder and
    // bookDeskOrder replaces it with the next guest name built from the server's Anonymous
    // setting.
    const bool listedPc = !guest && rt.hub().VornClients().GetFromHost(desk.owner) != nullptr;
    desk.type = listedPc ? ordertype::ClientOrder : ordertype::DeskOrder;
    // bookDeskOrder also fills an empty DeskOrder owner with a guest name. This check keeps that
    // naming for --guest only, and also refuses an owner made only of spaces.
    if (!guest && desk.owner.trimmed().isEmpty())
        throw ControlError(QStringLiteral("the order needs an owner"));
    // Quantity and owner are already valid, so a nullopt here means the item matched neither a
    // catalogue name nor a barcode and no cost was given. For example, "order PC01 COLA 2" with
    // COLA at 1.5 and PC01 listed books a ClientOrder line with total 3.
    const std::optional<BookedLine> booked =
        bookDeskOrder(orderBook(rt), catalogue(rt), desk, rt.settingsStore().server().Anonymous);
    if (!booked)
        throw ControlError(
            QStringLiteral("%1 is neither a catalogue name nor a barcode; give --cost to book "
                           "it as it is")
                .arg(desk.item));
    return {{key("owner"), booked->owner},
            {key("item"), booked->item},
            {key("quantity"), booked->quantity},
            {key("total"), booked->total}};
}

QJsonObject orders(ServerRuntime& rt, const ControlRequest& r) {
    // This branch's lines: another branch's "PC01" is another PC.
    QString where = QStringLiteral("DBranch = :B");
    db::Params params{{key("B"), rt.branch()}};
    if (r.flag(key("unpaid"))) {
        where += QStringLiteral(" and DPayed = :P");
        params.insert(key("P"), false);
    }
    if (const auto owner = r.text(key("owner"))) {
        where += QStringLiteral(" and DUser = :U");
        params.insert(key("U"), *owner);
    }
    QJsonArray lines;
    qint64 unpaid = 0;
    // The row indices below follow the order of the select list, so the list and the indices must
    // change together.
    for (const QSqlRecord& row :
         rt.database().rows(QStringLiteral("select DID, DUser, DItem, DQty, DCost, DPayed, DType, "
                                           "DTime, DCashier from Orders where %1 order by DID")
                                .arg(where),
                            params)) {
        // The unpaid sum adds the raw integer DCost values and converts once through fromCurrency.
        // It covers only the lines the filters selected.
        if (!row.value(5).toBool())
            unpaid += row.value(4).toLongLong();
        lines.append(QJsonObject{
            {key("id"), row.value(0).toLongLong()},
            {key("owner"), row.value(1).toString()},
            {key("item"), row.value(2).toString()},
            {key("quantity"), row.value(3).toInt()},
            {key("total"), platform::fromCurrency(row.value(4).toLongLong())},
            {key("paid"), row.value(5).toBool()},
            {key("type"), row.value(6).toInt()},
            {key("at"), dateTimeText(row.value(7).toDouble())},
            {key("cashier"), row.value(8).toString()},
        });
    }
    QJsonArray owners;
    // The unpaid owners and the pending PC orders are not narrowed by --unpaid or --owner.
    for (const OrderOwner& o : orderBook(rt).UnpaidOwners())
        owners.append(QJsonObject{{key("owner"), o.owner}, {key("type"), o.type}});
    QJsonArray pending;
    for (const PendingOrder& p : rt.cafe().pending())
        pending.append(pendingJson(p));
    return {{key("lines"), lines},
            {key("unpaidTotal"), platform::fromCurrency(unpaid)},
            {key("owners"), owners},
            {key("pending"), pending}};
}

QJsonObject confirm(ServerRuntime& rt, const ControlRequest& r) {
    CafeDesk& cafe = rt.cafe();
    QList<int> ids;
    // With --all, the ids are copied before any confirmation, because cafe.confirm removes each
    // order from the same pending list.
    if (r.flag(key("all"))) {
        if (!r.args().isEmpty())
            throw ControlError(QStringLiteral("usage: orders confirm ID|--all"));
        for (const PendingOrder& p : cafe.pending())
            ids << p.id;
    } else {
        if (r.args().size() != 1)
            throw ControlError(QStringLiteral("usage: orders confirm ID|--all"));
        // A single ID must lie within 1..INT_MAX before it is cast to int.
        ids << int(r.integer(r.arg(0), key("ID"), 1, std::numeric_limits<int>::max()));
    }
    QJsonArray booked;
    for (int id : ids) {
        // confirm writes the order's lines to the order book and removes the order from the
        // pending list.
        const std::optional<PendingOrder> order = cafe.confirm(id);
        if (!order)
            throw ControlError(QStringLiteral("no order %1 waits for confirmation").arg(id));
        booked.append(pendingJson(*order));
    }
    return {{key("confirmed"), booked}};
}

QJsonObject drop(ServerRuntime& rt, const ControlRequest& r) {
    const int id = int(r.integer(r.arg(0), key("ID"), 1, std::numeric_limits<int>::max()));
    // A dropped order leaves the pending list without any line being booked.
    if (!rt.cafe().drop(id))
        throw ControlError(QStringLiteral("no order %1 waits for confirmation").arg(id));
    return {{key("dropped"), id}};
}

QJsonObject pay(ServerRuntime& rt, const ControlRequest& r) {
    // Without --collect, the collected amount stays at the due total that ownerPaymentDue sets.
    std::optional<double> collected;
    if (const auto collect = r.text(key("collect")))
        collected = r.amount(*collect, key("collect"));
    // For example, an unpaid cost of 10 with VatValue 18 pays cost 10 and vat 1.8, giving a total
    // of 11.8, which is also the collected amount unless --collect is given.
    try {
        const OwnerPayment paid =
            payOwnerOrders(orderBook(rt), rt.journal(), rt.systemLog(), r.arg(0),
                           rt.settingsStore().server().VatValue, collected);
        return {{key("owner"), r.arg(0)},
                {key("cost"), paid.cost},
                {key("vat"), paid.vat},
                {key("total"), paid.total()},
                {key("collected"), paid.collected}};
    } catch (const std::invalid_argument&) {
        throw ControlError(QStringLiteral("%1 has nothing to pay").arg(r.arg(0)));
    }
}

QJsonObject cancel(ServerRuntime& rt, const ControlRequest& r) {
    // Replies with whatever CancelOwnerOrders returns. The command requires
    // operators::Right::CancelOrder, as set where it is registered.
    return {{key("deleted"), orderBook(rt).CancelOwnerOrders(r.arg(0))}};
}

QJsonObject deleteLine(ServerRuntime& rt, const ControlRequest& r) {
    // The id may use the full positive qint64 range.
    const qint64 id = r.integer(r.arg(0), key("ID"), 1, std::numeric_limits<qint64>::max());
    if (!orderBook(rt).DeleteOrderLine(id))
        throw ControlError(QStringLiteral("there is no unpaid line %1").arg(id));
    return {{key("deleted"), id}};
}

QJsonObject move(ServerRuntime& rt, const ControlRequest& r) {
    // arg(0) is the old owner and arg(1) the new one, following the "OLD NEW" usage.
    return {{key("moved"), orderBook(rt).MoveOrders(r.arg(0), r.arg(1))}};
}

// ---- queue ---------------------------------------------------------------------------------

QJsonObject queueList(ServerRuntime& rt, const ControlRequest&) {
    QJsonArray entries;
    for (const QueueEntry& e : rt.cafe().queue().entries())
        entries.append(entryJson(e));
    return {{key("queue"), entries}};
}

QJsonObject queueAdd(ServerRuntime& rt, const ControlRequest& r) {
    // An empty --pc or "NA" is kept as it is. Any other value is replaced by the Host() of the
    // client that clientNamed resolves it to.
    QString host = r.text(key("pc")).value_or(QString());
    if (!host.isEmpty() && host != QLatin1String("NA"))
        host = clientNamed(rt.hub(), host).Host();
    // queue().add sets why only on a refusal. The default branch reports every other reason, None
    // included, as a storage failure.
    QueueRefusal why = QueueRefusal::None;
    const std::optional<QueueEntry> entry = rt.cafe().queue().add(r.arg(0), host, &why);
    if (!entry) {
        switch (why) {
        case QueueRefusal::AlreadyQueued:
            throw ControlError(QStringLiteral("This user is already in your queue."));
        case QueueRefusal::EmptyName:
            throw ControlError(QStringLiteral("the entry needs a name"));
        default:
            throw ControlError(QStringLiteral("the queue could not be stored"));
        }
    }
    return entryJson(*entry);
}

QJsonObject queueRemove(ServerRuntime& rt, const ControlRequest& r) {
    // The range 0..UINT32_MAX makes the cast to quint32 below lossless.
    const qint64 id = r.integer(r.arg(0), key("ID"), 0, std::numeric_limits<quint32>::max());
    if (!rt.cafe().queue().remove(quint32(id)))
        throw ControlError(QStringLiteral("there is no queue entry %1").arg(id));
    return {{key("removed"), id}};
}

} // namespace

void addCafeCommands(ControlCommands& table, ServerRuntime& runtime) {
    // The handlers keep this pointer, not a copy of the runtime.
    ServerRuntime* rt = &runtime;
    using Step = QJsonObject (*)(ServerRuntime&, const ControlRequest&);
    // bind adapts a plain two-argument function into a table handler. cafeSave needs its extra
    // bool, so "add" and "edit" use their own lambdas.
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(*rt, r); };
    };
    // Both "cafe add" and "cafe edit" read the same three options.
    const QStringList itemFields{key("price"), key("stock"), key("barcode")};
    // In each entry, the two numbers follow the positional-argument counts of the usage text, and
    // the list names the options the command reads.
    table.add({key("cafe list"), {}, 0, 0, {}, bind(&cafeList)});
    table.add({key("cafe add"), key("NAME --price X [--stock N] [--barcode B]"), 1, 1, itemFields,
               [rt](const ControlRequest& r) { return cafeSave(*rt, r, false); }});
    table.add({key("cafe edit"), key("NAME [--price X] [--stock N] [--barcode B]"), 1, 1,
               itemFields, [rt](const ControlRequest& r) { return cafeSave(*rt, r, true); }});
    table.add({key("cafe delete"), key("NAME"), 1, 1, {}, bind(&cafeDelete)});
    table.add({key("cafe clear"), {}, 0, 0, {}, bind(&cafeClear)});

    // The counts 2 and 3 cover the --guest form and the owner form.
    table.add({key("order"),
               key("HOST|USER ITEM QTY [--cost X] | --guest ITEM QTY [--cost X]"),
               2,
               3,
               {key("guest"), key("cost")},
               bind(&order)});
    table.add({key("orders"),
               key("[--unpaid] [--owner O]"),
               0,
               0,
               {key("unpaid"), key("owner")},
               bind(&orders)});
    // Zero arguments are allowed because --all takes none. confirm itself checks that an ID and
    // --all are not combined.
    table.add({key("orders confirm"), key("ID|--all"), 0, 1, {key("all")}, bind(&confirm)});
    table.add({key("orders drop"), key("ID"), 1, 1, {}, bind(&drop)});
    table.add({key("orders pay"), key("OWNER [--collect X]"), 1, 1, {key("collect")}, bind(&pay)});
    // This is the only cafeteria command registered with a required operator right.
    table.add({key("orders cancel"),
               key("OWNER"),
               1,
               1,
               {},
               bind(&cancel),
               operators::Right::CancelOrder});
    table.add({key("orders delete"), key("ID"), 1, 1, {}, bind(&deleteLine)});
    table.add({key("orders move"), key("OLD NEW"), 2, 2, {}, bind(&move)});

    table.add({key("queue list"), {}, 0, 0, {}, bind(&queueList)});
    table.add({key("queue add"), key("NAME [--pc HOST]"), 1, 1, {key("pc")}, bind(&queueAdd)});
    table.add({key("queue remove"), key("ID"), 1, 1, {}, bind(&queueRemove)});
}

} // namespace lanora::desk
