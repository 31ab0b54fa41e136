// The timer verbs of the control channel on a started server with a real database. The server
// binds its ports: skips outside scripts/netns-run.

#include "desk/control_channel.h"
#include "desk/control_context.h"
#include "desk/server_runtime.h"
#include "desk/timer_commands.h"
#include "operators/cashier.h"
#include "platform/money.h"
#include "platform/paths.h"
#include "settings/timer_definitions.h"

#include "support/started_runtime.h"
#include "support/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using lanora::test::s;

namespace {

// Compact JSON, so a failed expectation prints the whole answer on one line.
QString answerText(const QJsonObject& answer) {
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Each test gets a control channel on the started runtime with only the timer verbs, plus one
// timer definition named Pool.
class TimerCommandsTest : public test::StartedRuntime {
protected:
    std::unique_ptr<ControlChannel> channel;

    void SetUp() override {
        StartedRuntime::SetUp();
        if (!started())
            return;
        // The definition is written before the channel and the commands are built.
        ASSERT_TRUE(settings::writeTimerDefinitions(runtime->home().file(platform::files::DataIni),
                                                    {{s("Pool"), 6.00, 2.00}}));
        // The channel takes its context from the runtime and uses the runtime's home.
        channel = std::make_unique<ControlChannel>(controlContext(*runtime, true), runtime->home());
        addTimerCommands(channel->commands(), *runtime);
    }
    // The channel goes before the runtime shuts down. runtime is checked because it may not exist.
    void TearDown() override {
        channel.reset();
        if (runtime)
            runtime->shutdown();
    }

    // As the operator logged in at the window.
    QJsonObject run(const QStringList& args, QJsonObject fields = {}) {
        // The first word becomes cmd and the rest become args; extra options, such as price or
        // collect, travel as fields of their own.
        QJsonArray words;
        for (const QString& a : args.mid(1))
            words.append(a);
        fields.insert(s("cmd"), args.first());
        fields.insert(s("args"), words);
        return channel->commands().execute(fields);
    }
};

TEST_F(TimerCommandsTest, ALevelWithoutTheTimersPageMayNotUseThem) {
    const QString level = s("no-timers");
    // The level's mask has only the Timers bit set. The answers below show that this hides the
    // Timers page from operators of that level.
    runtime->cashiers().AddLevel(level, qint64(1) << int(operators::Window::Timers), 0);
    operators::TCashier clerk(runtime->cashiers());
    clerk.setUsername(s("clerk"));
    clerk.setPassword(s("pw"));
    clerk.setLevel(level);
    clerk.Save();

    // The window's operator is saved so it can be restored after acting as clerk.
    const QString admin = runtime->operatorName();
    runtime->setOperatorName(s("clerk"));
    for (const QStringList& words :
         {QStringList{s("timer"), s("start"), s("Pool")}, QStringList{s("timer"), s("list")}}) {
        const QJsonObject answer = run(words);
        EXPECT_FALSE(answer[u"ok"].toBool()) << qPrintable(answerText(answer));
        EXPECT_EQ(answer[u"error"].toString(), s("the Timers page is hidden for clerk"));
    }
    // Neither refused command started a timer.
    EXPECT_EQ(runtime->timers().Count(), 0);

    runtime->setOperatorName(admin);
    EXPECT_TRUE(run({s("timer"), s("start"), s("Pool")})[u"ok"].toBool());
    EXPECT_EQ(runtime->timers().Count(), 1);
}

TEST_F(TimerCommandsTest, OrdersComeFromTheCatalogueOrCarryTheirPrice) {
    // The catalogue entry COLA, with barcode 4711, stores its price of 2.50 in currency units.
    runtime->database().exec(
        s("insert into Cafe (DItemName, DPrice, DQty, DItemId) values ('COLA', :P, 10, '4711')"),
        {{s("P"), platform::toCurrency(2.50)}});
    const QString id = run({s("timer"), s("start"), s("Pool")})[u"id"].toString();
    ASSERT_FALSE(id.isEmpty());

    struct Case {
        QStringList words;
        QJsonObject fields;
        QString error; // empty: booked
    };
    // The barcode order books 3 × 2.50 = 7.50 under the name COLA. TEA is accepted only with a
    // price given by hand. The last three orders must be refused with these exact messages.
    const Case cases[] = {
        {{s("4711"), s("3")}, {}, {}},                       // by barcode: 7.50
        {{s("TEA"), s("1")}, {{s("price"), s("1.20")}}, {}}, // typed, priced by hand
        {{s("TEA"), s("1")}, {}, s("\"TEA\" is not in the catalogue: give its --price")},
        {{s("COLA"), s("0")}, {}, s("QTY must be between 1 and 1000")},
        {{s("COLA"), s("1")}, {{s("price"), s("-1")}}, s("price must not be negative")},
    };
    for (const Case& c : cases) {
        const QJsonObject answer = run(QStringList{s("timer"), s("order"), id} + c.words, c.fields);
        EXPECT_EQ(answer[u"ok"].toBool(), c.error.isEmpty()) << qPrintable(answerText(answer));
        EXPECT_EQ(answer[u"error"].toString(), c.error);
    }
    QStringList lines;
    // Both accepted orders belong to "Timer #" plus the id and are stored with type 2. A refused
    // order leaves no row.
    for (const QSqlRecord& r : runtime->database().rows(
             s("select DUser, DItem, DQty, DCost, DType from Orders order by DID")))
        lines << s("%1 %2 %3 %4 %5")
                     .arg(r.value(0).toString(), r.value(1).toString())
                     .arg(r.value(2).toInt())
                     .arg(platform::fromCurrency(r.value(3).toLongLong()))
                     .arg(r.value(4).toInt());
    const QString owner = s("Timer #") + id;
    EXPECT_EQ(lines, (QStringList{owner + s(" COLA 3 7.5 2"), owner + s(" TEA 1 1.2 2")}));

    const QJsonObject listed = run({s("timer"), s("list")});
    ASSERT_EQ(listed[u"timers"].toArray().size(), 1);
    // The timer's cafeteria total is 7.50 + 1.20 = 8.70; the refused orders added nothing.
    EXPECT_EQ(listed[u"timers"][0][u"cafeteria"].toDouble(), 8.70);

    // collect is accepted only together with prepaid, and paying an id that is not running is
    // refused.
    EXPECT_EQ(
        run({s("timer"), s("start"), s("Pool")}, {{s("collect"), s("3")}})[u"error"].toString(),
        s("--collect goes with --prepaid"));
    EXPECT_EQ(run({s("timer"), s("pay"), s("42")})[u"error"].toString(),
              s("no timer 42 is running"));
}

TEST_F(TimerCommandsTest, APrepaidTimerThatEndsIsLoggedAsExpired) {
    // A prepaid timer of 1 minute, with 1.00 taken from the customer.
    const QJsonObject started =
        run({s("timer"), s("start"), s("Pool")}, {{s("prepaid"), s("1")}, {s("collect"), s("1")}});
    ASSERT_TRUE(started[u"ok"].toBool()) << qPrintable(answerText(started));
    // The cost of 0.10 is one sixtieth of the 6.00 in the Pool definition.
    EXPECT_EQ(started[u"cost"].toDouble(), 0.10);
    EXPECT_EQ(started[u"collected"].toDouble(), 1.00);

    const QString id = started[u"id"].toString();
    // The timer was paid when it started and has no orders, so there is nothing left to collect.
    EXPECT_EQ(run({s("timer"), s("pay"), id}, {{s("collect"), s("1")}})[u"error"].toString(),
              s("timer %1 was paid at its start and has no orders: nothing to collect").arg(id));

    // After 60 seconds the one-minute timer ends at the next Tick and is removed. The log holds
    // its payment first and then its expiry.
    clock.advanceSeconds(60);
    runtime->timers().Tick();
    EXPECT_EQ(runtime->timers().Count(), 0);
    QStringList logged;
    for (const QSqlRecord& r :
         runtime->database().rows(s("select DType, DDesc from Logging where DType like 'Timer%'")))
        logged << r.value(0).toString() + s("|") + r.value(1).toString();
    EXPECT_EQ(logged, (QStringList{s("Timer Payment|Timer Payment: Pool"),
                                   s("Timer Expired|Timer Expired: Pool")}));
}

} // namespace
