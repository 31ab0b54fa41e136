// The cafeteria on the real server: an item added through lanora-ctl reaches a simulated PC's
// menu, the PC's order (with a forged total) is priced by the server, confirmed at the desk and
// paid with the session, and the stock follows. Opens sockets: runs only inside
// scripts/netns-run.
#include "child_process.h"
#include "client_list.h"
#include "e2e_support.h"
#include "server_room.h"

#include "net/enums.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <memory>

namespace lanora::e2e {
namespace {

using enum net::TClientState;

const QString Pc3 = QStringLiteral("PC3");

QStringList words(const char* line) {
    return QString::fromUtf8(line).split(QLatin1Char(' '));
}

class Cafeteria : public ServerRoom {
protected:
    // The orders waiting for confirmation once `count` of them arrived, or what there is when
    // the time is up.
    QJsonArray pendingOrders(qsizetype count) const {
        const QDeadlineTimer deadline(ProcessWaitMs);
        QJsonArray pending;
        do {
            pending = must({QStringLiteral("orders")})[u"pending"].toArray();
            if (pending.size() >= count)
                break;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return pending;
    }
};

TEST_F(Cafeteria, APcOrdersFromTheMenuAndPaysWithItsSession) {
    const quint16 tcp = test::freeTcpPort();
    auto sim = std::make_unique<Child>(simulatorProgram(), simulatorArguments(3, 500)
                                                               << QStringLiteral("--commands")
                                                               << QStringLiteral("--server-tcp")
                                                               << QString::number(tcp));
    sim->process().waitForStarted(ProcessWaitMs);
    std::unique_ptr<Child> server =
        startServer({QStringLiteral("ServerTcp=%1").arg(tcp), QStringLiteral("Ordering=true"),
                     QStringLiteral("HourPrice=6"), QStringLiteral("RoundBy=0"),
                     QStringLiteral("MinimalCost=1")});
    Clients now = waitFor(statuses({{Pc3, csFree}}));
    ASSERT_EQ(stateOf(now[Pc3]), csFree) << qPrintable(dump(now));

    must(words("cafe add COLA --price 2.50 --stock 10"));
    ASSERT_EQ(atPc(*sim, QStringLiteral("menu 3")), QStringLiteral("ok"));
    EXPECT_TRUE(sim->waitForError(QStringLiteral("PC3 menu item COLA price 2.50 stock 10")))
        << qPrintable(sim->errors());

    must(words("login PC3"));
    now = waitFor(statuses({{Pc3, csRunning}}));
    ASSERT_EQ(stateOf(now[Pc3]), csRunning) << qPrintable(dump(now));
    // The PC says a line of two costs 0.01; the desk books what the catalogue says.
    ASSERT_EQ(atPc(*sim, QStringLiteral("order 3 COLA 2 0.01")), QStringLiteral("ok"));
    const QJsonArray pending = pendingOrders(1);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0][u"owner"].toString(), Pc3);
    EXPECT_DOUBLE_EQ(pending[0][u"total"].toDouble(), 5.00);
    EXPECT_TRUE(must(words("orders --owner PC3"))[u"lines"].toArray().isEmpty())
        << "nothing is booked before the desk confirms";

    // A line of -3 is refused whole, with a reason in the server's log.
    ASSERT_EQ(atPc(*sim, QStringLiteral("order 3 COLA -3 -7.50")), QStringLiteral("ok"));
    EXPECT_TRUE(server->waitForError(QStringLiteral("order from PC3 refused")))
        << qPrintable(server->errors());

    must(words("orders confirm --all"));
    const QJsonArray lines = must(words("orders --unpaid --owner PC3"))[u"lines"].toArray();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][u"item"].toString(), QStringLiteral("COLA"));
    EXPECT_EQ(lines[0][u"quantity"].toInt(), 2);
    EXPECT_DOUBLE_EQ(lines[0][u"total"].toDouble(), 5.00);
    EXPECT_EQ(lines[0][u"type"].toInt(), 0);

    // The session costs at least the minimum once the PC has reported its time.
    now = waitFor([](const Clients& c) { return c[Pc3][u"price"].toDouble() > 0; });
    ASSERT_GT(now[Pc3][u"price"].toDouble(), 0) << qPrintable(dump(now));
    must(words("pay PC3"));
    int usage = 0;
    double cafeteria = 0;
    for (const QJsonValue& t : must({QStringLiteral("transactions")})[u"transactions"].toArray()) {
        if (t[u"host"].toString() != Pc3)
            continue;
        if (t[u"op"].toInt() == 3)
            ++usage;
        if (t[u"op"].toInt() == 4)
            cafeteria += t[u"cost"].toDouble();
    }
    EXPECT_EQ(usage, 1);
    EXPECT_DOUBLE_EQ(cafeteria, 5.00);
    const QJsonArray items = must(words("cafe list"))[u"items"].toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0][u"stock"].toInt(), 8);
    EXPECT_TRUE(must(words("orders --unpaid"))[u"lines"].toArray().isEmpty());
}

} // namespace
} // namespace lanora::e2e
