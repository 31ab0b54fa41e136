// The cafeteria on a started server: the control verbs, an order from a member's PC waiting
// for confirmation, and the queue offered a PC when its session is paid. The server binds its
// ports: skips outside scripts/netns-run.

#include "db/database.h"
#include "desk/cafe_commands.h"
#include "desk/cafeteria_desk.h"
#include "desk/control_commands.h"
#include "desk/payment.h"
#include "desk/server_runtime.h"
#include "net/order_line.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"
#include "settings/settings_store.h"

#include "support/started_runtime.h"
#include "support/text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;

namespace {

using lanora::test::s;

// Every test registers PCs on the running hub and sends commands through a table that holds only
// the cafeteria verbs.
class CafeCommandsTest : public test::StartedRuntime {
protected:
    ControlCommands table;

    void SetUp() override {
        StartedRuntime::SetUp();
        // When the runtime did not start, the commands are never added and the table stays empty.
        if (!started())
            return;
        addCafeCommands(table, *runtime);
    }

    // A request that is not valid JSON reaches the table as an empty object.
    QJsonObject run(const char* json) {
        return table.execute(QJsonDocument::fromJson(json).object());
    }
    // Asserts that the answer has ok set, printing the request and the whole answer when it does
    // not, and still returns the answer so the caller can read its fields.
    QJsonObject must(const char* json) {
        const QJsonObject answer = run(json);
        EXPECT_TRUE(answer.value(s("ok")).toBool())
            << json << " -> " << QJsonDocument(answer).toJson().constData();
        return answer;
    }
    // Adds a PC to the runtime's hub that is already running the given user's session. Its IP
    // comes from the client count after the add, so the first PC is 127.0.0.2.
    sessions::TVornClient& session(const char* host, const char* user, net::TAccountType type) {
        sessions::TVornClient* c = runtime->hub().VornClients().Add(s(host));
        c->setIp(s("127.0.0.%1").arg(runtime->hub().VornClients().Count() + 1));
        c->setStatus(net::TClientState::csRunning);
        c->setUser(s(user));
        c->setAccountType(type);
        c->setStartTime(clock.now());
        return *c;
    }
};

TEST_F(CafeCommandsTest, TheCatalogueAndAWalkInSaleWithVat) {
    // VAT is set to 18% before anything is sold, so the payment below includes it.
    runtime->settingsStore().server().VatValue = 18;
    // Name, price, stock and barcode are sent as strings. "cola" is listed as COLA.
    must(R"({"cmd":"cafe","args":["add","cola"],"price":"2.50","stock":"10","barcode":"869"})");
    EXPECT_FALSE(
        run(R"({"cmd":"cafe","args":["add","TEA"],"price":"0","stock":"5"})")[u"ok"].toBool());
    EXPECT_FALSE(run(R"({"cmd":"cafe","args":["edit","TEA"],"price":"1"})")[u"ok"].toBool());
    must(R"({"cmd":"cafe","args":["edit","COLA"],"stock":"4"})");
    const QJsonArray items = must(R"({"cmd":"cafe","args":["list"]})")[u"items"].toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0][u"name"].toString(), s("COLA"));
    EXPECT_EQ(items[0][u"stock"].toInt(), 4);
    EXPECT_DOUBLE_EQ(items[0][u"price"].toDouble(), 2.50);

    // The barcode "869" picks COLA, and guest mode names the buyer Guest #1: 3 × 2.50 = 7.50.
    const QJsonObject sold = must(R"({"cmd":"order","args":["869","3"],"guest":true})");
    EXPECT_EQ(sold[u"owner"].toString(), s("Guest #1"));
    EXPECT_EQ(sold[u"item"].toString(), s("COLA"));
    EXPECT_DOUBLE_EQ(sold[u"total"].toDouble(), 7.50);
    // CAKE is not in the catalogue and this order carries no cost, so nothing is booked.
    EXPECT_FALSE(run(R"({"cmd":"order","args":["joe","CAKE","1"]})")[u"ok"].toBool());

    const QJsonObject paid = must(R"({"cmd":"orders","args":["pay","Guest #1"],"collect":"10"})");
    // 7.50 × 1.18 = 8.85. The collected 10 is stored as 100000, the same money scale as
    // toCurrency.
    EXPECT_DOUBLE_EQ(paid[u"total"].toDouble(), 8.85);
    EXPECT_EQ(runtime->database()
                  .scalar(s("select DCollected from Transactions where DOP = 4"))
                  ->toLongLong(),
              100000);
    // COLA had 4 after the edit, and 3 were sold, leaving 1.
    EXPECT_EQ(must(R"({"cmd":"cafe","args":["list"]})")[u"items"][0][u"stock"].toInt(), 1);
    // Guest #1 has nothing left unpaid, so a second payment is refused.
    EXPECT_FALSE(run(R"({"cmd":"orders","args":["pay","Guest #1"]})")[u"ok"].toBool());
}

TEST_F(CafeCommandsTest, AMembersOrderWaitsAndIsBookedForItsPcAndMember) {
    must(R"({"cmd":"cafe","args":["add","COLA"],"price":"2.50","stock":"10"})");
    must(R"({"cmd":"cafe","args":["add","TEA"],"price":"1.25","stock":"10"})");
    const sessions::TVornClient& pc = session("PC05", "alice", net::atMember);
    QList<PendingOrder> arrived;
    QObject::connect(&runtime->cafe(), &CafeDesk::orderWaiting,
                     [&](const PendingOrder& o) { arrived << o; });
    QByteArray body;
    // Each line claims a total of 0.01, and the confirmed total below shows that claim is ignored.
    for (const auto& [item, qty] : {std::pair{"COLA", 2}, std::pair{"TEA", 1}}) {
        net::TOrderLine line;
        line.Item = net::ShortString<151>::fromText(s(item));
        line.Qty = qty;
        line.Total = 0.01;
        body += line.encode();
    }
    runtime->cafe().orderArrived(&pc, body);
    // A body cut to 100 bytes is no whole number of records. It fires no orderWaiting, so exactly
    // one order waits.
    runtime->cafe().orderArrived(&pc, body.left(100)); // refused: not whole records
    ASSERT_EQ(arrived.size(), 1);
    // A pending order is owned by the host name with the member in brackets.
    EXPECT_EQ(arrived[0].owner, s("PC05 [alice]"));
    // A waiting order writes nothing to Orders until the desk confirms it.
    EXPECT_EQ(runtime->database().scalar(s("select count(*) from Orders"))->toInt(), 0);

    const QJsonArray confirmed =
        must(R"({"cmd":"orders","args":["confirm","1"]})")[u"confirmed"].toArray();
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_DOUBLE_EQ(confirmed[0][u"total"].toDouble(), 6.25);
    const QJsonObject booked = must(R"({"cmd":"orders","owner":"PC05 [alice]"})");
    EXPECT_DOUBLE_EQ(booked[u"unpaidTotal"].toDouble(), 6.25);
    const QJsonArray lines = booked[u"lines"].toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][u"type"].toInt(), 0);
    // A confirmed order leaves the pending list, so confirming it again fails and the pending list
    // comes back empty.
    EXPECT_FALSE(run(R"({"cmd":"orders","args":["confirm","1"]})")[u"ok"].toBool());
    EXPECT_TRUE(must(R"({"cmd":"orders"})")[u"pending"].toArray().isEmpty());
}

TEST_F(CafeCommandsTest, APaidPcIsOfferedToTheCustomerWaitingForIt) {
    sessions::TVornClient& pc = session("PC05", "Guest", net::atAnonymous);
    session("PC07", "Guest", net::atAnonymous);
    // ann waits for any PC, while bob asks for PC05 by name.
    must(R"({"cmd":"queue","args":["add","ann"]})");
    must(R"({"cmd":"queue","args":["add","bob"],"pc":"PC05"})");
    // A name already queued is refused in another letter case too, and a PC the hub does not know
    // is refused.
    EXPECT_FALSE(run(R"({"cmd":"queue","args":["add","BOB"]})")[u"ok"].toBool());
    EXPECT_FALSE(run(R"({"cmd":"queue","args":["add","cem"],"pc":"PC99"})")[u"ok"].toBool());
    const QJsonArray queue = must(R"({"cmd":"queue","args":["list"]})")[u"queue"].toArray();
    ASSERT_EQ(queue.size(), 2);

    QStringList offered;
    QObject::connect(&runtime->cafe(), &CafeDesk::queueOffered,
                     [&](const QueueEntry& e, const QString& host) { offered << e.user + host; });
    PaymentDesk desk = paymentDesk(*runtime);
    // Settling PC05's session is what triggers the offer, and only bob, who asked for that PC, is
    // offered it.
    settlePayment(desk, pc, std::nullopt, AfterPayment::Nothing);
    EXPECT_EQ(offered, QStringList{s("bobPC05")});

    // Relies on the list keeping the order of the adds, so entry 1 is bob. The numeric id is
    // turned into text because the command is built at run time instead of from a literal.
    const QString id = QString::number(queue[1][u"id"].toInteger());
    EXPECT_TRUE(
        table.execute({{s("cmd"), s("queue")}, {s("args"), QJsonArray{s("remove"), id}}})[u"ok"]
            .toBool());
    EXPECT_EQ(must(R"({"cmd":"queue","args":["list"]})")[u"queue"].toArray().size(), 1);
}

} // namespace
