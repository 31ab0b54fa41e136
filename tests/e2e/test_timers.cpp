// Standalone timers on the real server: a prepaid and an open-ended timer with order lines
// outlive a killed server, go on counting from their start, and paying them balances the
// journal to the cent. Opens sockets: runs only inside scripts/netns-run.
#include "child_process.h"
#include "server_room.h"

#include "platform/paths.h"
#include "settings/timer_definitions.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace lanora::e2e {
namespace {

// Wraps UTF-8 literals as QString so the commands below read as plain text.
QString s(const char* text) {
    return QString::fromUtf8(text);
}
QStringList words(const char* line) {
    return s(line).split(QLatin1Char(' '));
}
// Amounts are compared in whole cents, rounded from the double, so binary fractions cannot break
// equality: 1.20 * 100 gives 119.999…, which rounds to 120.
qint64 cents(const QJsonValue& amount) {
    return qRound64(amount.toDouble() * 100);
}

class Timers : public ServerRoom {
protected:
    // Writes two timer definitions into the Data ini before any server is started, so both exist
    // when the server reads its files; Darts is left out on purpose.
    void SetUp() override {
        ServerRoom::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(settings::writeTimerDefinitions(home_.file(platform::files::DataIni),
                                                    {{s("Pool"), 6.00, 2.00}, {s("Xbox"), 6.00, 0}},
                                                    QLocale::c()));
    }
    // Lists the timers through lanora-ctl and keys them by id, so checks after a restart find each
    // timer whatever order the list comes in.
    QHash<QString, QJsonObject> running() const {
        QHash<QString, QJsonObject> byId;
        for (const QJsonValue& t : must(words("timer list"))[u"timers"].toArray())
            byId.insert(t[u"id"].toString(), t.toObject());
        return byId;
    }
};

TEST_F(Timers, TimersWithOrdersOutliveAKilledServerAndBalanceTheJournal) {
    // The same settings go to every start, so the restarted server prices the timers as the first
    // one did.
    const QStringList prices{s("RoundBy=0.5"), s("VatValue=0")};
    std::unique_ptr<Child> server = startServer(prices);

    // The prepaid Xbox timer has its 6.00 collected at start: cost and total are both 600 cents.
    const QJsonObject xbox = must(words("timer start Xbox --prepaid 60 --collect 6"));
    EXPECT_EQ(cents(xbox[u"cost"]), 600);
    EXPECT_EQ(cents(xbox[u"total"]), 600);
    const QJsonObject pool = must(words("timer start Pool"));
    const QString xboxId = xbox[u"id"].toString();
    const QString poolId = pool[u"id"].toString();
    ASSERT_FALSE(xboxId.isEmpty());
    ASSERT_NE(xboxId, poolId);
    // Pool gets 2 × 2.50 = 500 cents of orders and Xbox 1 × 1.20 = 120 cents; the cafeteria checks
    // after the restart expect exactly these.
    must({s("timer"), s("order"), poolId, s("COLA"), s("2"), s("--price"), s("2.50")});
    must({s("timer"), s("order"), xboxId, s("CHIPS"), s("1"), s("--price"), s("1.20")});
    // Goes through ctl and its ok field, because this command is expected to be refused.
    EXPECT_FALSE(
        ctl({s("timer"), s("order"), s("12345"), s("COLA"), s("1"), s("--price"), s("1")})[u"ok"]
            .toBool())
        << "no such timer";
    EXPECT_FALSE(ctl(words("timer start Darts"))[u"ok"].toBool()) << "no such definition";

    // Killed: nothing is saved on the way out.
    server->process().kill();
    ASSERT_TRUE(server->process().waitForFinished(ProcessWaitMs));
    // The dead server's Child is released before a new one takes its place.
    server.reset();
    server = startServer(prices);

    const QHash<QString, QJsonObject> after = running();
    // Both timers must come back from what was stored; on failure the stored timers file is
    // printed.
    ASSERT_EQ(after.size(), 2) << test::readAll(home_.file(platform::files::TimersIni)).constData();
    const QJsonObject p = after.value(poolId);
    const QJsonObject x = after.value(xboxId);
    EXPECT_EQ(p[u"name"].toString(), s("Pool"));
    EXPECT_EQ(p[u"start"].toString(), pool[u"start"].toString()); // from the stored start
    EXPECT_GE(p[u"usedSeconds"].toInt(), pool[u"usedSeconds"].toInt());
    EXPECT_FALSE(p[u"prepaid"].toBool());
    EXPECT_EQ(cents(p[u"cafeteria"]), 500);
    EXPECT_TRUE(x[u"prepaid"].toBool());
    EXPECT_EQ(x[u"end"].toString(), xbox[u"end"].toString());
    // Sixty prepaid minutes less at most two for the kill and restart.
    EXPECT_GT(x[u"remainSeconds"].toInt(), 58 * 60);
    EXPECT_EQ(cents(x[u"cafeteria"]), 120);

    const QJsonObject paidPool = must({s("timer"), s("pay"), poolId});
    EXPECT_EQ(cents(paidPool[u"cafeteria"]), 500);
    // Only the chips are collected, since the Xbox time was paid at start.
    const QJsonObject paidXbox = must({s("timer"), s("pay"), xboxId, s("--collect"), s("1.20")});
    EXPECT_EQ(cents(paidXbox[u"total"]), 120);
    EXPECT_TRUE(must(words("timer list"))[u"timers"].toArray().isEmpty());

    // Each timer's time in a timer row, its cafeteria in a cafeteria row of its own.
    const QJsonObject journal = must(words("transactions"));
    QStringList rows;
    // Each journal row is reduced to "op host cost/collected" in cents, so the whole journal
    // compares as one list; the Xbox start reads "6 Xbox 600/600".
    for (const QJsonValue& t : journal[u"transactions"].toArray())
        rows << s("%1 %2 %3/%4")
                    .arg(t[u"op"].toInt())
                    .arg(t[u"host"].toString())
                    .arg(cents(t[u"cost"]))
                    .arg(cents(t[u"collected"]));
    // Pool's time depends on how long it ran, so its amount comes from the pay answer rather than
    // being fixed.
    const qint64 poolTime = cents(paidPool[u"price"]);
    EXPECT_EQ(rows, (QStringList{s("6 Xbox 600/600"), s("6 Pool %1/%1").arg(poolTime),
                                 s("4 Pool 500/500"), s("4 Xbox 120/120")}));
    // The journal balances: everything charged was collected, and the total is the two time rows
    // plus 500 and 120 of orders.
    EXPECT_EQ(cents(journal[u"totalCost"]), cents(journal[u"totalCollected"]));
    EXPECT_EQ(cents(journal[u"totalCost"]), 600 + poolTime + 500 + 120);

    // Nothing is left to come back after another restart.
    server->process().kill();
    ASSERT_TRUE(server->process().waitForFinished(ProcessWaitMs));
    // A second kill and start shows that paid timers are not brought back.
    server = startServer(prices);
    EXPECT_TRUE(running().isEmpty());
}

} // namespace
} // namespace lanora::e2e
