// The control channel's command table and the server's own commands, called without a socket.
// The hub is created but never started. Run under scripts/netns-run like every hub test.

#include "db/database.h"
#include "desk/control_channel.h"
#include "desk/control_commands.h"
#include "desk/journal.h"
#include "desk/system_log.h"
#include "operators/cashier_store.h"
#include "platform/datetime.h"
#include "platform/registry.h"
#include "server/vorn_class.h"
#include "settings/settings_store.h"

#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using enum net::TClientState;

namespace {

using lanora::test::s;

// Parses a JSON text into the request object. Qt's fromJson gives a null document for text that is
// not valid JSON, and object() of that is empty, so a bad literal becomes an empty request and not
// a crash.
QJsonObject request(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Members are built in declaration order, so the clock, home and registry exist before the
// settings store, database and hub that take them. The context bundles the hub, settings, database
// and clock that the server commands act on.
class ControlCommandsTest : public ::testing::Test {
protected:
    // Pins "now" to 2026-05-09 12:00:00. The log and transaction tests rely on this: going back 1
    // and 3 days lands on 2026-05-08 and 2026-05-06.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    settings::SettingsStore settings{registry, home.home(), clock};
    db::Database database{db::Database::defaultFile(home.home())};
    server::TVornClass hub{clock, home.home()};
    ControlContext context{hub, settings, database, clock};
    ControlCommands table;
    OperatorCalls calls;

    // The database is opened before the server commands are registered and run. Every test then
    // goes through this one table.
    void SetUp() override {
        settings.setAutostart(settings::Autostart(home.file(s("autostart")), s("/x"), {}));
        database.open();
        addServerCommands(table, context, calls);
    }

    // Both overloads end in table.execute. The char* form parses its literal with request() first.
    QJsonObject run(const QJsonObject& r) { return table.execute(r); }
    QJsonObject run(const char* json) { return run(request(json)); }

    // Puts a PC straight into the hub's client list by host name and sets its ip and status, with
    // no packets exchanged. The returned reference lets a test add more, as with setUser.
    sessions::TVornClient& addClient(const char* host, const char* ip, net::TClientState status) {
        sessions::TVornClient* c = hub.VornClients().Add(s(host));
        c->setIp(s(ip));
        c->setStatus(status);
        return *c;
    }
};

// Matches a fragment of the error, not the whole text, so cases stay short. On failure it prints
// the full answer JSON.
void expectRefused(const QJsonObject& answer, const char* reason) {
    EXPECT_FALSE(answer.value(s("ok")).toBool()) << QJsonDocument(answer).toJson().constData();
    EXPECT_TRUE(answer.value(s("error")).toString().contains(s(reason)))
        << "error: " << answer.value(s("error")).toString().toStdString() << "; expected "
        << reason;
}

void expectOk(const QJsonObject& answer) {
    EXPECT_TRUE(answer.value(s("ok")).toBool()) << QJsonDocument(answer).toJson().constData();
}

// ---- the table ----------------------------------------------------------------------------

TEST(ControlTable, RequestsReachTheirCommandOrAreRefusedWithAReason) {
    // A bare table with three made-up commands. The handler copies the arguments it received into
    // seen and echoes the fast flag, so each case can see what reached the command.
    ControlCommands table;
    QStringList seen;
    auto record = [&seen](const ControlRequest& r) {
        seen = r.args();
        return QJsonObject{{s("flag"), r.flag(s("fast"))}};
    };
    // Judged by the cases below, each entry holds a name, a usage text, the minimum and maximum
    // argument counts, the flags it accepts and the handler.
    table.add({s("ping"), {}, 0, 0, {}, record});
    // A two-word name makes "member" a group. The request may name "member add" in cmd, or
    // "member" with "add" as its first argument. Both reach the same handler with the sub-word
    // removed from args.
    table.add({s("member add"), s("NAME [MINUTES]"), 1, 2, {s("fast")}, record});
    table.add({s("member del"), s("NAME"), 1, 1, {}, record});

    struct Case {
        const char* json;
        const char* refusal; // nullptr: answered ok
        QStringList args;
    };
    // Ok rows give the args the handler must have seen, and refused rows give a fragment of the
    // error. For example, "member" with ["add","a","b","c"] leaves three arguments after "add",
    // above the maximum of 2, so the usage is returned. "fast":"yes" is refused because a flag
    // only takes true.
    const Case cases[] = {
        {R"({"cmd":"ping"})", nullptr, {}},
        {R"({"cmd":"ping","args":[]})", nullptr, {}},
        {R"({"cmd":"member","args":["add","joe"]})", nullptr, {s("joe")}},
        {R"({"cmd":"member add","args":["joe","30"],"fast":true})", nullptr, {s("joe"), s("30")}},
        {R"({})", "names no command", {}},
        {R"({"cmd":""})", "names no command", {}},
        {R"({"cmd":7})", "names no command", {}},
        {R"({"cmd":"ping","args":"x"})", "list of texts", {}},
        {R"({"cmd":"ping","args":[1]})", "list of texts", {}},
        {R"({"cmd":"pong"})", "unknown command \"pong\"", {}},
        {R"({"cmd":"member"})", "member needs one of: add, del", {}},
        {R"({"cmd":"member","args":["kick","joe"]})", "member needs one of: add, del", {}},
        {R"({"cmd":"member","args":["add"]})", "usage: member add NAME [MINUTES]", {}},
        {R"({"cmd":"member","args":["add","a","b","c"]})", "usage: member add", {}},
        {R"({"cmd":"ping","args":["x"]})", "usage: ping", {}},
        {R"({"cmd":"ping","fast":true})", "ping does not take --fast", {}},
        {R"({"cmd":"member","args":["add","joe"],"fast":"yes"})", "--fast takes no value", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A sentinel that no case expects. An ok case whose handler never ran then fails the args
        // check, instead of passing on the previous case's value.
        seen = {s("untouched")};
        const QJsonObject answer = table.execute(request(c.json));
        if (c.refusal == nullptr) {
            expectOk(answer);
            EXPECT_EQ(seen, c.args);
        } else {
            expectRefused(answer, c.refusal);
        }
    }
}

// execute catches a handler's exceptions and turns them into refusals. A ControlError's text is
// passed through as it is, and a db::DbError gets the "database error: " prefix.
TEST(ControlTable, FailuresInsideACommandBecomeAnswers) {
    ControlCommands table;
    table.add({s("refuse"), {}, 0, 0, {}, [](const ControlRequest&) -> QJsonObject {
                   throw ControlError(s("PC1 is not running"));
               }});
    table.add({s("db"), {}, 0, 0, {}, [](const ControlRequest&) -> QJsonObject {
                   throw db::DbError(s("disk full"), s("insert into X"));
               }});
    expectRefused(table.execute(request(R"({"cmd":"refuse"})")), "PC1 is not running");
    expectRefused(table.execute(request(R"({"cmd":"db"})")), "database error: disk full");
    // A name already in the table cannot be added again, even with an empty handler. The table
    // refuses with std::logic_error.
    EXPECT_THROW(table.add({s("db"), {}, 0, 0, {}, {}}), std::logic_error);
}

TEST(ControlTable, NumbersAmountsAndDaysAreChecked) {
    // A request with no arguments and no fields, used only to reach its parsers.
    const ControlRequest r({}, {});
    EXPECT_EQ(r.integer(s("30"), s("minutes"), 0, 1440), 30);
    EXPECT_EQ(r.integer(s("-15"), s("minutes"), -60, 60), -15);
    // integer parses strictly: trailing letters, decimals, hex and a value too big for any integer
    // are all refused. 1441 and -1 fall just outside 0..1440.
    for (const char* bad : {"", "3x", "1.5", "0x10", "99999999999999999999", "1441", "-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(r.integer(s(bad), s("minutes"), 0, 1440), ControlError);
    }
    EXPECT_DOUBLE_EQ(r.amount(s("2.5"), s("amount")), 2.5);
    EXPECT_DOUBLE_EQ(r.amount(s("0"), s("amount")), 0);
    // amount takes only finite, non-negative numbers. Zero passes, -0.01 is refused, and so are
    // inf, nan and 1e999, which overflows a double.
    for (const char* bad : {"", "-0.01", "abc", "inf", "nan", "1e999"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(r.amount(s(bad), s("amount")), ControlError);
    }
    EXPECT_EQ(r.date(s("2024-02-29"), s("day")), QDate(2024, 2, 29));
    // Only yyyy-mm-dd for a real day is accepted. 2024-02-29 is a leap day and passes, while
    // 2026-02-30 does not exist.
    for (const char* bad : {"", "2026-02-30", "09.05.2026", "2026-5-9x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(r.date(s(bad), s("day")), ControlError);
    }
}

// ---- the server's commands ----------------------------------------------------------------

TEST_F(ControlCommandsTest, StatusCountsThePcsByStateAndClientsListsThem) {
    // One PC per state. Running counts as online, free as waiting and unreachable as unreachable,
    // and all three count in clients.
    addClient("PC1", "127.0.0.2", csRunning).setUser(s("joe"));
    addClient("PC2", "127.0.0.3", csFree);
    addClient("PC3", "127.0.0.4", csUnreachable);
    // runningSeconds counts from the hub's creation on the fixture clock, so 90 seconds later it
    // reads exactly 90.
    clock.advanceSeconds(90); // since the hub was made

    const QJsonObject status = run(R"({"cmd":"status"})");
    expectOk(status);
    EXPECT_FALSE(status.value(s("active")).toBool());
    EXPECT_EQ(status.value(s("clients")).toInt(), 3);
    EXPECT_EQ(status.value(s("online")).toInt(), 1);
    EXPECT_EQ(status.value(s("waiting")).toInt(), 1);
    EXPECT_EQ(status.value(s("unreachable")).toInt(), 1);
    // The hub was never started, so the address is whatever LocalIP() gives. Only the presence of
    // the adapter field is checked.
    EXPECT_EQ(status.value(s("address")).toString(), hub.LocalIP()); // the hub is not started
    EXPECT_TRUE(status.contains(s("adapter")));
    EXPECT_EQ(status.value(s("runningSeconds")).toInt(), 90);

    // Clients come in the order they were added: PC1 first and PC3 third.
    const QJsonArray list = run(R"({"cmd":"clients"})").value(s("clients")).toArray();
    ASSERT_EQ(list.size(), 3);
    const QJsonObject first = list.at(0).toObject();
    EXPECT_EQ(first.value(s("host")).toString(), s("PC1"));
    EXPECT_EQ(first.value(s("ip")).toString(), s("127.0.0.2"));
    EXPECT_EQ(first.value(s("status")).toInt(), int(csRunning));
    EXPECT_EQ(first.value(s("user")).toString(), s("joe"));
    EXPECT_EQ(list.at(2).toObject().value(s("status")).toInt(), int(csUnreachable));
}

// A PC that still speaks the key the server had before is cut off: status counts such PCs
// and names each one.
TEST_F(ControlCommandsTest, StatusNamesThePcsThatSpeakAnotherKey) {
    // The PC stays unreachable. The hub is fed a ping from PC1's ip as if it came off the wire,
    // encoded with a key different from its own.
    addClient("PC1", "127.0.0.2", csUnreachable);
    net::TClientData rec;
    rec.Key = net::TCafeKey::fromText(s("OLDKEY"));
    rec.Command = net::cmPing;
    rec.Info.SendMode = net::smServer;
    rec.Info.Host = net::THostName::fromText(s("PC1"));
    hub.OnData(rec.encode(), s("127.0.0.2"));

    const QJsonObject status = run(R"({"cmd":"status"})");
    expectOk(status);
    EXPECT_EQ(status.value(s("otherKey")).toInt(), 1);
    const QJsonArray pcs = status.value(s("otherKeyPcs")).toArray();
    ASSERT_EQ(pcs.size(), 1);
    EXPECT_EQ(pcs.at(0).toObject().value(s("host")).toString(), s("PC1"));
    EXPECT_EQ(pcs.at(0).toObject().value(s("ip")).toString(), s("127.0.0.2"));
    // Counting the PC as speaking another key does not change its status.
    EXPECT_EQ(hub.VornClients().GetFromHost(s("PC1"))->Status(), csUnreachable);

    // The same ping resent with the hub's own key takes PC1 out of the otherKey count.
    rec.Key = net::TCafeKey::fromText(hub.settings().Key);
    hub.OnData(rec.encode(), s("127.0.0.2"));
    EXPECT_EQ(run(R"({"cmd":"status"})").value(s("otherKey")).toInt(), 0);
}

TEST_F(ControlCommandsTest, SettingsAreSetAndReadByNameAndBadValuesChangeNothing) {
    // set takes the exact name. get finds it case-insensitively ("hourprice").
    expectOk(run(R"({"cmd":"settings","args":["set","HourPrice","2.50"]})"));
    EXPECT_DOUBLE_EQ(settings.server().HourPrice, 2.5);
    const QJsonObject got = run(R"({"cmd":"settings","args":["get","hourprice"]})");
    expectOk(got);
    // Compared with getByName's rendering, not a literal, so the test does not fix how 2.5 is
    // formatted.
    EXPECT_EQ(got.value(s("value")).toString(), settings.getByName(s("HourPrice")).value());

    // Three refusals: a value that is not a number, a missing value, and a value given twice (as
    // an argument and in the "value" field). None of them changes the price set above.
    expectRefused(run(R"({"cmd":"settings","args":["set","HourPrice","cheap"]})"), "HourPrice");
    expectRefused(run(R"({"cmd":"settings","args":["set","HourPrice"]})"), "exactly one value");
    expectRefused(run(R"({"cmd":"settings","args":["set","HourPrice","3"],"value":"4"})"),
                  "exactly one value");
    EXPECT_DOUBLE_EQ(settings.server().HourPrice, 2.5);
    expectRefused(run(R"({"cmd":"settings","args":["get","NoSuchThing"]})"),
                  "unknown setting \"NoSuchThing\"");
    expectRefused(run(R"({"cmd":"settings","args":["set","NoSuchThing","1"]})"), "unknown setting");
}

TEST_F(ControlCommandsTest, ASecretSettingComesAsAFieldAndIsNeverShown) {
    // A secret is given in the "value" field rather than in args. Both the set and the get answers
    // are searched as raw JSON for the secret text.
    const QJsonObject answer =
        run(R"({"cmd":"settings","args":["set","CLNPass"],"value":"s3cret-pw"})");
    expectOk(answer);
    EXPECT_EQ(settings.server().ClientPassword, s("s3cret-pw"));
    EXPECT_FALSE(QJsonDocument(answer).toJson().contains("s3cret-pw"));
    const QJsonObject got = run(R"({"cmd":"settings","args":["get","CLNPass"]})");
    EXPECT_FALSE(QJsonDocument(got).toJson().contains("s3cret-pw"));
}

TEST_F(ControlCommandsTest, MessagesAreRefusedForUnknownPcsEmptyOrOverlongTexts) {
    addClient("PC1", "127.0.0.2", csFree);
    expectRefused(run(R"({"cmd":"message","args":["PC9","hello"]})"), "no PC named \"PC9\"");
    // Host names are matched case-sensitively, so "pc1" does not find PC1.
    expectRefused(run(R"({"cmd":"message","args":["pc1","hello"]})"), "no PC named");
    expectRefused(run(R"({"cmd":"message","args":["PC1",""]})"), "empty");
    expectRefused(run(R"({"cmd":"message","args":["PC1","hi"],"all":true})"), "give HOST TEXT");
    expectRefused(run(R"({"cmd":"message","args":["hi"]})"), "give HOST TEXT");
    // 1025 ASCII letters are 1025 UTF-8 bytes, one over the limit.
    QJsonObject longOne = request(R"({"cmd":"message"})");
    longOne.insert(s("args"), QJsonArray{s("PC1"), QString(1025, QLatin1Char('a'))});
    expectRefused(run(longOne), "longer than 1024 bytes");
    // No refused message put a packet on the wire.
    EXPECT_EQ(hub.UDPSent(), 0u);
}

TEST_F(ControlCommandsTest, OnlyUnreachablePcsAreRemoved) {
    // Every pass reuses the host PC1. After a refusal the test removes the PC itself, so the next
    // pass can add PC1 afresh.
    for (const net::TClientState status :
         {csUnreachable, csRunning, csFree, csPaused, csLoginPending}) {
        SCOPED_TRACE(int(status));
        addClient("PC1", "127.0.0.2", status);
        const QJsonObject answer = run(R"({"cmd":"remove","args":["PC1"]})");
        sessions::TVornClient* left = hub.VornClients().GetFromHost(s("PC1"));
        if (status == csUnreachable) {
            expectOk(answer);
            EXPECT_EQ(left, nullptr);
            continue;
        }
        expectRefused(answer, "only unreachable PCs");
        ASSERT_NE(left, nullptr);
        // A refused removal also leaves the PC's status as it was.
        EXPECT_EQ(left->Status(), status);
        hub.VornClients().RemoveClient(left);
    }
    expectRefused(run(R"({"cmd":"remove","args":["PC7"]})"), "no PC named");
}

TEST_F(ControlCommandsTest, RemovalAsksForTheOperatorsRightEachTime) {
    operators::CashierStore store(database);
    // The right's enum value is its bit index in the level's mask, so this level denies only
    // CanDeletePC.
    const qint64 noRemoval = qint64(1) << int(operators::Right::CanDeletePC);
    store.AddLevel(s("Desk"), 0, noRemoval);
    operators::TCashier desk(store);
    desk.setUsername(s("desk"));
    desk.setLevel(s("Desk"));
    desk.Save();
    // A copy of the fixture's context whose desk operator is "desk". It is registered into its own
    // table, so the fixture's table is untouched.
    ControlContext limited = context;
    limited.deskOperator = [] { return s("desk"); };
    ControlCommands own;
    OperatorCalls ownCalls;
    addServerCommands(own, limited, ownCalls);
    addClient("PC1", "127.0.0.2", csUnreachable);
    const QJsonObject remove = request(R"({"cmd":"remove","args":["PC1"]})");

    expectRefused(own.execute(remove), "desk lacks the right \"Remove from the list\"");
    EXPECT_NE(hub.VornClients().GetFromHost(s("PC1")), nullptr);
    // Clearing the level's mask lets the same table and request succeed. The right is looked up on
    // every call, not when the commands are registered.
    store.EditLevel(s("Desk"), s("Desk"), 0, 0);
    expectOk(own.execute(remove));
    EXPECT_EQ(hub.VornClients().GetFromHost(s("PC1")), nullptr);
}

TEST_F(ControlCommandsTest, OperatorPasswordIsChangedOnlyForAnAccountWithANonEmptyPassword) {
    operators::CashierStore store(database);
    // The admin account needs a password set before passwd can be tested against it.
    ASSERT_TRUE(store.EnsureAdmin());
    ASSERT_TRUE(store.setPassword(s("admin"), s("old-pass")));

    // Refusals in order: no password field, a whitespace-only password, an unknown operator, and a
    // password that is not a text. After all four the old password still works.
    expectRefused(run(R"({"cmd":"operator","args":["passwd","admin"]})"), "no password");
    expectRefused(run(R"({"cmd":"operator","args":["passwd","admin"],"password":"   "})"), "empty");
    expectRefused(run(R"({"cmd":"operator","args":["passwd","nobody"],"password":"x"})"),
                  "no operator named \"nobody\"");
    expectRefused(run(R"({"cmd":"operator","args":["passwd","admin"],"password":5})"),
                  "needs a value");
    EXPECT_TRUE(store.CheckPassword(s("admin"), s("old-pass")));

    const QJsonObject answer =
        run(R"({"cmd":"operator","args":["passwd","admin"],"password":"n3w-pass"})");
    expectOk(answer);
    // The new password is not echoed in the answer.
    EXPECT_FALSE(QJsonDocument(answer).toJson().contains("n3w-pass"));
    EXPECT_TRUE(store.CheckPassword(s("admin"), s("n3w-pass")));
    EXPECT_FALSE(store.CheckPassword(s("admin"), s("old-pass")));
}

TEST_F(ControlCommandsTest, LogListsTodayARangeOrEverything) {
    SystemLog log(
        database, clock, [] { return true; }, [](int) {});
    const platform::TDateTime noon = clock.now();
    // TDateTime counts days, so noon minus 3 is 2026-05-06 and noon minus 1 is 2026-05-08. Each
    // entry's desc records its offset.
    for (int daysBack : {3, 1, 0}) {
        clock.set(noon - daysBack);
        log.Logyaz(s("Login"), s("day -%1").arg(daysBack));
    }
    // Back to noon, so "today" for the queries is 2026-05-09.
    clock.set(noon);
    auto descs = [&](const char* json) {
        const QJsonObject answer = run(json);
        expectOk(answer);
        QStringList out;
        for (const QJsonValue& e : answer.value(s("entries")).toArray())
            out << e.toObject().value(s("desc")).toString();
        return out;
    };
    // With no fields only today is listed, and --all lists everything oldest first. from and to
    // are both inclusive: 05-06..05-08 holds two entries. from alone runs through today.
    EXPECT_EQ(descs(R"({"cmd":"log"})"), QStringList{s("day -0")});
    EXPECT_EQ(descs(R"({"cmd":"log","all":true})"),
              (QStringList{s("day -3"), s("day -1"), s("day -0")}));
    EXPECT_EQ(descs(R"({"cmd":"log","from":"2026-05-06","to":"2026-05-08"})"),
              (QStringList{s("day -3"), s("day -1")}));
    EXPECT_EQ(descs(R"({"cmd":"log","from":"2026-05-08"})"),
              (QStringList{s("day -1"), s("day -0")}));

    // Refusals: from after to, a day that is not yyyy-mm-dd, a flag given without a text, and
    // --all mixed with a range.
    expectRefused(run(R"({"cmd":"log","from":"2026-05-09","to":"2026-05-01"})"), "after");
    expectRefused(run(R"({"cmd":"log","from":"yesterday"})"), "yyyy-mm-dd");
    expectRefused(run(R"({"cmd":"log","from":true})"), "needs a value");
    expectRefused(run(R"({"cmd":"log","all":true,"from":"2026-05-01"})"), "--all");
}

TEST_F(ControlCommandsTest, TransactionsOfTheDaysWithTheirTotals) {
    // Every row is booked with the cashier "ann" from the callback.
    TransactionJournal journal(database, clock, [] { return s("ann"); });
    const platform::TDateTime noon = clock.now();
    auto record = [&](int daysBack, double cost, double collected) {
        clock.set(noon - daysBack);
        TClientRecord r;
        r.Hostname = s("PC1");
        r.Username = s("joe");
        r.Cost = cost;
        r.Collected = collected;
        journal.SetTransaction(r, op::Usage);
    };
    // One row on 2026-05-07 and two today. Today's totals are 1.10+2.20=3.3 cost and 1.00+2.20=3.2
    // collected.
    record(2, 9.99, 9.99);
    record(0, 1.10, 1.00);
    record(0, 2.20, 2.20);
    clock.set(noon);

    const QJsonObject today = run(R"({"cmd":"transactions"})");
    expectOk(today);
    const QJsonArray rows = today.value(s("transactions")).toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toObject().value(s("host")).toString(), s("PC1"));
    EXPECT_EQ(rows.at(0).toObject().value(s("cashier")).toString(), s("ann"));
    EXPECT_EQ(rows.at(0).toObject().value(s("op")).toInt(), op::Usage);
    // The first row is the 1.10/1.00 one, so today's rows come in the order they were booked.
    EXPECT_DOUBLE_EQ(rows.at(0).toObject().value(s("collected")).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(today.value(s("totalCost")).toDouble(), 3.3);
    EXPECT_DOUBLE_EQ(today.value(s("totalCollected")).toDouble(), 3.2);

    const QJsonObject range =
        run(R"({"cmd":"transactions","from":"2026-05-07","to":"2026-05-08"})");
    // 05-07..05-08 holds only the 9.99 row.
    EXPECT_EQ(range.value(s("transactions")).toArray().size(), 1);
    EXPECT_DOUBLE_EQ(range.value(s("totalCost")).toDouble(), 9.99);
    // Unlike log, transactions does not accept --all.
    expectRefused(run(R"({"cmd":"transactions","all":true})"), "does not take --all");
}

// The channel keeps the PCs' calls for the operator; no socket is needed to see them.
TEST_F(ControlCommandsTest, OperatorCallsAreKeptPerPcWhileThePcWaitsFree) {
    // The channel builds its own command table over the fixture's context. requests is run through
    // that table, not the fixture's.
    ControlChannel channel(context, home.home());
    auto pending = [&] {
        QStringList out;
        for (const QJsonValue& v : channel.commands()
                                       .execute(request(R"({"cmd":"requests"})"))
                                       .value(s("requests"))
                                       .toArray())
            out << s("%1:%2")
                       .arg(v.toObject().value(s("host")).toString())
                       .arg(v.toObject().value(s("minutes")).toInt());
        return out;
    };
    sessions::TVornClient& pc1 = addClient("PC1", "127.0.0.2", csFree);
    sessions::TVornClient& pc2 = addClient("PC2", "127.0.0.3", csFree);
    Q_EMIT hub.onRequestforLogin(&pc1, 0);
    Q_EMIT hub.onRequestforLogin(&pc2, 30);
    // A PC's second call replaces its first, 0 minutes by 45, and moves PC1 behind PC2.
    Q_EMIT hub.onRequestforLogin(&pc1, 45); // the latest call of a PC counts
    EXPECT_EQ(pending(), (QStringList{s("PC2:30"), s("PC1:45")}));

    pc2.setStatus(csRunning); // someone started its session
    EXPECT_EQ(pending(), QStringList{s("PC1:45")});

    pc1.setStatus(csUnreachable);
    // Removing the PC through the channel's table also drops its pending call.
    expectOk(channel.commands().execute(request(R"({"cmd":"remove","args":["PC1"]})")));
    EXPECT_TRUE(pending().isEmpty());

    // With IgnoreRequest set, a call from a free PC is not kept.
    settings.server().IgnoreRequest = true;
    sessions::TVornClient& pc3 = addClient("PC3", "127.0.0.4", csFree);
    Q_EMIT hub.onRequestforLogin(&pc3, 10);
    EXPECT_TRUE(pending().isEmpty());
}

} // namespace
