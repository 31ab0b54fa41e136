// What the client PCs start on their own, handled by the front desk: account logins, tickets,
// member usage, logout, new PCs and password changes. The hub is created but never started.
// Run under scripts/netns-run like every hub test.

#include "db/database.h"
#include "desk/client_events.h"
#include "desk/journal.h"
#include "desk/member_sessions.h"
#include "desk/members.h"
#include "desk/payment.h"
#include "desk/system_log.h"
#include "desk/tickets.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "platform/registry.h"
#include "server/vorn_class.h"
#include "sessions/session_store.h"
#include "sessions/tariffs.h"
#include "sessions/vorn_client.h"
#include "settings/settings_store.h"

#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using sessions::TVornClient;
using enum net::TClientState;

namespace {

using lanora::test::s;

class ClientEventsTest : public ::testing::TestWithParam<test::TestEngine> {
protected:
    // Everything in this fixture sees this one controllable clock.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    settings::SettingsStore settings{registry, home.home(), clock};
    db::Database database{test::testDatabase(GetParam(), home)};
    server::TVornClass hub{clock, home.home()};
    // The saved sessions go as the running server lets them go (ServerRuntime binds the same).
    TransactionJournal journal{database, clock, [] { return s("desk"); }, savedSessions()};
    SystemLog log{database, clock, [] { return true; }, [](int) {}};
    sessions::SessionStore store{registry};
    sessions::Tariffs tariffs{registry, home.file(platform::files::DataIni)};
    // A single front desk for branch "A", with "desk" as the cashier on every log line.
    ClientEvents events{{hub, database, journal, log, registry, store, tariffs, settings,
                         home.home(), clock, [] { return s("desk"); }, s("A")}};

    JournalHooks savedSessions() {
        JournalHooks hooks;
        // When a session is booked, the PC's saved session is removed from the store. The logout
        // test checks this.
        hooks.ClearReg = [this](const QString& host) { store.ClearReg(host); };
        return hooks;
    }

    void SetUp() override {
        // The hub is given the session store before any test adds a PC. The server's hourly price
        // of 6 is what the play-and-pay and new-guest-PC cases expect.
        database.open();
        hub.setSessionStore(&store);
        change([](settings::ServerSettings& s) { s.HourPrice = 6; });
    }

    template <typename F> void change(F edit) {
        // settings() hands out a copy, so an edit takes effect only once the whole copy is written
        // back.
        settings::ServerSettings copy = hub.settings();
        edit(copy);
        hub.setSettings(copy);
    }

    // A member with enough prepaid time, ready to log in.
    void member(const char* name, const char* password, int remain = 120) {
        // 120 minutes of prepaid time by default, which is enough for every check that needs
        // credits.
        NewMember m;
        m.UserName = s(name);
        m.Password = s(password);
        m.RemainTime = remain;
        addMember(database, clock, false, m);
    }
    void setField(const char* name, const char* field, const QVariant& value) {
        // The column name is pasted into the SQL text, so only the fixed names these tests pass
        // belong there.
        database.exec(s("update Customers set %1 = :V where DUserName = :U").arg(s(field)),
                      {{s("V"), value}, {s("U"), s(name)}});
    }
    // Dereferences the lookup unchecked, so the member must exist.
    Member row(const char* name) { return *findMember(database, s(name)); }

    TVornClient& pc(const char* host, net::TClientState status) {
        TVornClient* c = hub.VornClients().Add(s(host));
        c->setIp(s("127.0.0.%1").arg(hub.VornClients().Count() + 1));
        c->setStatus(status);
        return *c;
    }
    // The account typed on the lock screen, as the hub hands it over.
    void typed(TVornClient& client, const char* user, const char* password) {
        // The record carries the command and the typed account. The PC is set to login-pending
        // before the handler sees it, as it would be when the request arrives.
        net::TClientData rec;
        rec.Command = net::cmLoginRequest;
        rec.Info.User = net::THostName::fromText(s(user));
        rec.Info.Password = net::THostName::fromText(s(password));
        client.setStatus(csLoginPending);
        events.OnLoginRequest(&client, rec);
    }
    // Asks for the refusal reason directly, without changing the PC. An empty string means the
    // login would be accepted. The member it finds is thrown away.
    QString reason(TVornClient& client, const char* user, const char* password) {
        Member m;
        return events.validateLogin(client, s(user), s(password), m);
    }
    int count(const char* sql) { return database.scalar(s(sql))->toInt(); }
    bool savedSession(const char* host) {
        // A saved session is a binary registry value named after the host, under the store's key.
        return registry
            .readBinary(platform::RegRoot::CurrentUser, sessions::SessionStore::StoreKey, s(host))
            .has_value();
    }
};

LANORA_ON_BOTH_ENGINES(ClientEventsTest);

// Each fault hides the ones after it: taking them away one by one shows every reason in turn.
TEST_P(ClientEventsTest, AccountLoginIsCheckedInItsOrder) {
    member("bob", "pw");
    setField("bob", "DExpireDate", platform::encodeDate(2026, 5, 8));
    setField("bob", "DActive", false);
    setField("bob", "DRemainTime", 1);
    TVornClient& other = pc("PC2", csRunning);
    other.setUser(s("bob"));
    TVornClient& here = pc("PC1", csFree);
    here.setPrice(3);

    struct Step {
        const char* password;
        std::function<void()> fix; // takes away the fault that was reported
        const char* reason;
    } steps[] = {
        {"pw", [&] { other.setStatus(csLoginPending); }, "User is already in session"},
        {"pw", [&] { other.setStatus(csFree); }, "User is already in session"},
        {"pw", [&] { here.setPrice(0); }, "Unclosed transaction detected"},
        {"nope", [] {}, "Invalid Username or Password"},
        {"pw", [&] { setField("bob", "DExpireDate", platform::encodeDate(2026, 5, 9)); },
         "Account is Expired"},
        {"pw", [&] { setField("bob", "DActive", true); }, "Account is not Active"},
        {"pw", [&] { setField("bob", "DRemainTime", 2); }, "You do not have enough credits"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(reason(here, "bob", step.password), s(step.reason));
        step.fix();
    }
    // Expiring today still lets in; a play-and-pay member needs no credits.
    EXPECT_EQ(reason(here, "bob", "pw"), QString());
    setField("bob", "DRemainTime", 0);
    setField("bob", "DAccountType", 1);
    EXPECT_EQ(reason(here, "bob", "pw"), QString());

    // The guest name is never an account, whatever the table holds.
    member("Guest", "pw");
    // The guest name is refused even though a member row with that name and password now exists.
    EXPECT_EQ(reason(here, "Guest", "pw"), s("Invalid Username or Password"));
    EXPECT_EQ(reason(here, "nobody", "pw"), s("Invalid Username or Password"));
}

TEST_P(ClientEventsTest, NamesMatchInAnyLetterCaseBeyondAsciiOnlyWhenTheSettingSaysSo) {
    // Only non-ASCII letters, so a plain ASCII case fold would not match them.
    member("çağla", "pw");
    member("ışık", "pw");
    TVornClient& here = pc("PC1", csFree);
    TVornClient& other = pc("PC2", csFree);
    struct Case {
        bool caseSensitive;
        const char* typed;
        const char* reason;
    } cases[] = {
        {false, "ÇAĞLA", ""},
        {false, "Çağla", ""},
        {false, "IŞIK", ""}, // dotless i: its capital is I
        {false, "ÇAGLA", "Invalid Username or Password"},
        {true, "ÇAĞLA", "Invalid Username or Password"},
        {true, "çağla", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        change([&](settings::ServerSettings& s) { s.CaseSensitive = c.caseSensitive; });
        EXPECT_EQ(reason(here, c.typed, "pw"), s(c.reason));
    }
    // The same member in another letter case is the one already playing next door.
    change([](settings::ServerSettings& s) { s.CaseSensitive = false; });
    other.setUser(s("çağla"));
    other.setStatus(net::TClientState::csRunning);
    // The running session on PC2 is found under the other case as well.
    EXPECT_EQ(reason(here, "ÇAĞLA", "pw"), s("User is already in session"));
}

TEST_P(ClientEventsTest, ARejectedLoginChangesNothingButTheLog) {
    // With 1 minute of credit the login is refused. The name is typed with spaces around it, and
    // the log line below shows it trimmed.
    member("bob", "pw", 1);
    TVornClient& here = pc("PC1", csFree);
    typed(here, "  bob ", "pw");
    // A refused login leaves the PC without user or account and books no transaction. The one log
    // row is the request itself.
    EXPECT_EQ(here.User(), QString());
    EXPECT_EQ(here.AccountType(), net::atNull);
    EXPECT_EQ(count("select count(*) from Transactions"), 0);
    const QList<QSqlRecord> logged = database.rows(s("select * from Logging"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].value(s("DType")).toString(), s("Login Request"));
    EXPECT_EQ(logged[0].value(s("DDesc")).toString(), s("Login request: PC1 [User: bob]"));
}

TEST_P(ClientEventsTest, AnAcceptedLoginSetsTheMembersSession) {
    member("Bob", "pw", 90);
    // bob's own price type, hourly price of 4.5 and discount of 10 are copied onto the PC. His 90
    // remaining minutes become the session's total time.
    setField("Bob", "DPriceType", int(net::poMember));
    setField("Bob", "DMemberPrice", 4.5);
    setField("Bob", "DDiscount", 10);
    TVornClient& here = pc("PC1", csFree);
    typed(here, "Bob", "pw");
    EXPECT_EQ(here.User(), s("Bob"));
    EXPECT_EQ(here.AccountType(), net::atMember);
    EXPECT_EQ(here.PaymentType(), net::ptPrepaid);
    EXPECT_EQ(here.PricingType(), net::poMember);
    EXPECT_EQ(here.TotalTime(), 90);
    EXPECT_DOUBLE_EQ(here.HourPrice(), 4.5);
    EXPECT_DOUBLE_EQ(here.Discount(), 10);
    EXPECT_EQ(here.StartTime(), clock.now());
    EXPECT_FALSE(here.Ticket());
    // The typed password is kept on the PC. The password-change test compares against it.
    EXPECT_EQ(here.Password(), s("pw"));

    // Play and pay at the standard price: no time limit, the server's hourly price.
    member("carol", "pw", 0);
    setField("carol", "DAccountType", 1);
    TVornClient& there = pc("PC2", csFree);
    typed(there, "carol", "pw");
    // Play-and-pay has no time limit, so the total time is 0 and the hourly price is the server's
    // 6.
    EXPECT_EQ(there.TotalTime(), 0);
    EXPECT_DOUBLE_EQ(there.HourPrice(), 6);
}

TEST_P(ClientEventsTest, SameMemberOnASecondPcIsRefusedWhileRunningAndTakenOverWhileHeld) {
    member("bob", "pw");
    TVornClient& first = pc("PC1", csFree);
    typed(first, "bob", "pw");
    first.setStatus(csRunning);
    TVornClient& second = pc("PC2", csFree);
    // While PC1 runs bob's session, PC2's login is refused and PC1 keeps him.
    typed(second, "bob", "pw");
    EXPECT_EQ(second.User(), QString());
    EXPECT_EQ(first.User(), s("bob"));

    // The first PC finished the session but it is not paid yet: the member moves over.
    first.setStatus(csFree);
    // PC1 is free but still holds the unpaid session, so this time the login moves bob onto PC2.
    // PC1 is emptied of user, password, account type, time, price and start.
    typed(second, "bob", "pw");
    EXPECT_EQ(second.User(), s("bob"));
    EXPECT_EQ(second.AccountType(), net::atMember);
    EXPECT_EQ(first.User(), QString());
    EXPECT_EQ(first.Password(), QString());
    EXPECT_EQ(first.AccountType(), net::atNull);
    EXPECT_EQ(first.TotalTime(), 0);
    EXPECT_EQ(first.HourPrice(), 0);
    EXPECT_EQ(first.StartTime(), 0);
}

TEST_P(ClientEventsTest, ATicketIsSoldAtItsFirstLoginOnly) {
    struct Case {
        bool caseSensitive;
        const char* stored;
        const char* typedUser;
        const char* typedPassword;
    } cases[] = {
        {true, "TKABC", "TKABC", "X9Y8"},
        {false, "TKDEF", "tkdef", "x9y8"},
        {false, "TKGHI", "TkGhI", "X9y8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedUser);
        change([&](settings::ServerSettings& s) { s.CaseSensitive = c.caseSensitive; });
        member(c.stored, "X9Y8", 60);
        setField(c.stored, "DMemberType", TicketKind);
        setField(c.stored, "DMemberPrice", 2.5);
        setField(c.stored, "DPriceType", int(net::poCustom));
        // The count is taken before each case, so every case must add exactly one sale on top of
        // the earlier cases' sales.
        const int sold = count("select count(*) from Transactions where DOP = 9");

        for (const char* host : {"PCA", "PCB"}) {
            // PCA and PCB are made in the first case and looked up again in the later ones, so
            // each host is added to the hub only once.
            TVornClient& client = *([&]() -> TVornClient* {
                if (TVornClient* known = hub.VornClients().GetFromHost(s(host)))
                    return known;
                return &pc(host, csFree);
            }());
            client.setStatus(csFree);
            typed(client, c.typedUser, c.typedPassword);
            EXPECT_EQ(client.User(), s(c.stored));
            EXPECT_TRUE(client.Ticket());
            client.setUser(QString()); // the session ends before the next login
            client.setAccountType(net::atNull);
        }
        const QList<QSqlRecord> rows =
            database.rows(s("select * from Transactions where DOP = 9 and DUserName = :U"),
                          {{s("U"), s(c.stored)}});
        // Two logins on two PCs sell the ticket only once. The sale books the ticket's price of
        // 2.5 as both cost and collected amount, its 60 minutes as used time, and the moment of
        // the first login as start time.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(count("select count(*) from Transactions where DOP = 9"), sold + 1);
        EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Ticket"));
        EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), platform::toCurrency(2.5));
        EXPECT_EQ(rows[0].value(s("DCollected")).toLongLong(), platform::toCurrency(2.5));
        EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 60);
        EXPECT_EQ(rows[0].value(s("DStartTime")).toDouble(), clock.now());
        EXPECT_EQ(row(c.stored).UsedTime, 1);
    }
}

// Every ticket is booked once: a ticket sold at the desk when it is sold, a batch ticket at its
// first login. Logging in again books nothing.
TEST_P(ClientEventsTest, ATicketIsBookedOnceWhetherSoldAtTheDeskOrInABatch) {
    // A desk sale that is not printed books its row at once. A batch ticket books its row only at
    // its first login.
    TicketDesk desk{database, journal, log, clock, home.home(), s("desk")};
    struct Case {
        const char* how;
        bool atDesk;
        int bookedBeforeLogin;
    } cases[] = {{"sold at the desk", true, 1}, {"made in a batch", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TTicketRecord ticket;
        if (c.atDesk) {
            TicketSale sale;
            sale.minutes = 60;
            sale.price = 5;
            sale.print = false;
            ticket = sellTicket(desk, sale);
        } else {
            BulkTickets batch;
            batch.quantity = 1;
            batch.minutes = 60;
            batch.amount = 5;
            ticket = generateBulkTickets(desk, batch).first();
        }
        // The byte arrays stay alive for the whole case because the logins below read their raw
        // data.
        const QByteArray user = ticket.Username.toUtf8(), password = ticket.Password.toUtf8();
        auto booked = [&] {
            return database
                .scalar(s("select count(*) from Transactions where DOP = 9 and DUserName = :U"),
                        {{s("U"), ticket.Username}})
                ->toInt();
        };
        EXPECT_EQ(booked(), c.bookedBeforeLogin);
        TVornClient& client = pc(c.atDesk ? "PCD" : "PCE", csFree);
        for (int login = 1; login <= 2; ++login) {
            client.setStatus(csFree);
            typed(client, user.constData(), password.constData());
            EXPECT_EQ(client.User(), ticket.Username) << "login " << login;
            // Both logins get the ticket's full 60 minutes, and neither adds a second booking.
            EXPECT_EQ(client.TotalTime(), 60) << "login " << login;
            EXPECT_EQ(booked(), 1) << "login " << login;
            client.setUser(QString()); // the session ends before the next login
            client.setAccountType(net::atNull);
        }
        // A single row of any operation exists for the ticket, at its price of 5.
        const QList<QSqlRecord> rows = database.rows(
            s("select DCost from Transactions where DUserName = :U"), {{s("U"), ticket.Username}});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value(0).toLongLong(), platform::toCurrency(5));
    }
}

TEST_P(ClientEventsTest, UsageUpdatesAddOnlyTheGrowth) {
    member("bob", "pw", 120);
    TVornClient& here = pc("PC1", csFree);
    typed(here, "bob", "pw");
    here.setStatus(csRunning);
    // OnLogin starts the usage counting that the updates below add to.
    events.OnLogin(&here);
    clock.advanceSeconds(10 * 60 + 5);
    here.setBytesReceived(1000);
    here.setBytesSent(300);

    // After 10 minutes and 5 seconds, 10 whole minutes are added to used time and taken from the
    // 120 remaining, leaving 110. The byte counters are stored as the PC's running totals.
    events.OnUpdateDb(&here);
    const Member once = row("bob");
    EXPECT_EQ(once.UsedTime, 10);
    EXPECT_EQ(once.RemainTime, 110);
    EXPECT_EQ(once.BytesReceived, 1000);
    EXPECT_EQ(once.BytesSent, 300);
    // Two more updates at the same moment add nothing, because only growth since the previous
    // update counts.
    events.OnUpdateDb(&here);
    events.OnUpdateDb(&here);
    const Member thrice = row("bob");
    EXPECT_EQ(thrice.UsedTime, 10);
    EXPECT_EQ(thrice.BytesReceived, 1000);
    EXPECT_EQ(thrice.BytesSent, 300);

    clock.advanceSeconds(5 * 60);
    here.setBytesReceived(1500);
    // Five more minutes bring used time to 15. Bytes received follow the new total of 1500, and
    // bytes sent, which did not grow, stay at 300.
    events.OnUpdateDb(&here);
    EXPECT_EQ(row("bob").UsedTime, 15);
    EXPECT_EQ(row("bob").BytesReceived, 1500);
    EXPECT_EQ(row("bob").BytesSent, 300);

    // A paused session is not billed on.
    here.setStatus(csPaused);
    clock.advanceSeconds(20 * 60);
    // Twenty minutes pass while the PC is paused, and nothing more is used.
    events.OnUpdateDb(&here);
    EXPECT_EQ(row("bob").UsedTime, 15);
}

TEST_P(ClientEventsTest, AMemberEndingTheSessionOwesItsPrice) {
    member("bob", "pw", 120);
    TVornClient& here = pc("PC1", csFree);
    typed(here, "bob", "pw");
    here.setStatus(csRunning);
    here.setPrice(3.5);
    // The session is saved first so the test can see the booking remove it.
    store.CopyReg(here);
    ASSERT_TRUE(savedSession("PC1"));
    // Ending the session books one member row at the PC's price of 3.5. The same 3.5 is added to
    // bob's debt, 1 minute is taken from his 120, and a Logout line is logged.
    events.OnLogoutRequest(&here);
    const QList<QSqlRecord> rows = database.rows(s("select * from Transactions"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Member Login"));
    EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::Member);
    // The PC is named for the reports, and its saved session is gone with the booking.
    EXPECT_EQ(rows[0].value(s("DHostName")).toString(), s("PC1"));
    EXPECT_EQ(rows[0].value(s("DIp")).toString(), here.Ip());
    EXPECT_FALSE(here.Ip().isEmpty());
    EXPECT_FALSE(savedSession("PC1"));
    EXPECT_DOUBLE_EQ(row("bob").Debt, 3.5);
    EXPECT_EQ(row("bob").RemainTime, 119);
    EXPECT_EQ(count("select count(*) from Logging where DType = 'Logout'"), 1);

    // A ticket's session was paid in advance.
    here.setTicket(true);
    // A ticket's session is paid in advance, so ending it again as a ticket books no second row.
    events.OnLogoutRequest(&here);
    EXPECT_EQ(count("select count(*) from Transactions"), 1);
}

// A member's PC that falls silent while the session runs ends it as if the PC had: the member
// owes the price and the PC is left empty. A guest's session is held for the PC's return, and
// a member's PC that comes back running brings its usage along.
TEST_P(ClientEventsTest, AMemberPcLostWhileRunningEndsTheSessionOntoTheMembersDebt) {
    // Connects the events to the hub's signals. Without this, the PCs turning unreachable below
    // would book nothing.
    events.connect();
    member("bob", "pw", 0);
    setField("bob", "DAccountType", int(net::ptPlayPay));
    TVornClient& lost = pc("PC1", csFree);
    typed(lost, "bob", "pw");
    lost.setStatus(csRunning);
    TVornClient& guest = pc("PC2", csRunning);
    guest.setUser(s("Guest"));
    guest.setAccountType(net::atAnonymous);
    guest.setStartTime(clock.now());
    // Twenty minutes in, the last reports arrive; then both PCs fall silent.
    clock.advanceSeconds(20 * 60);
    for (TVornClient* c : {&lost, &guest}) {
        c->setPrice(2.0);
        c->restartNetstatTimer();
    }
    store.CopyReg(lost);
    // One full netstat interval with no report is enough for serviceTimers to mark both PCs
    // unreachable.
    clock.advanceMs(TVornClient::NetstatIntervalMs);
    hub.serviceTimers();
    ASSERT_EQ(lost.Status(), csUnreachable);
    ASSERT_EQ(guest.Status(), csUnreachable);

    // Only the member's session is booked: a cost of 2.0 for 20 minutes, all of it added to bob's
    // debt. His saved session is removed and the PC is emptied down to its used minutes.
    const QList<QSqlRecord> rows = database.rows(s("select * from Transactions"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(s("DDesc")).toString(), s("Member Login"));
    EXPECT_EQ(rows[0].value(s("DOP")).toInt(), op::Member);
    EXPECT_EQ(rows[0].value(s("DHostName")).toString(), s("PC1"));
    EXPECT_EQ(rows[0].value(s("DCost")).toLongLong(), platform::toCurrency(2.0));
    EXPECT_EQ(rows[0].value(s("DUsedTime")).toInt(), 20);
    EXPECT_DOUBLE_EQ(row("bob").Debt, 2.0);
    EXPECT_EQ(count("select count(*) from Logging where DType = 'Logout'"), 1);
    EXPECT_FALSE(savedSession("PC1"));
    EXPECT_EQ(lost.User(), QString());
    EXPECT_EQ(lost.Password(), QString());
    EXPECT_EQ(lost.AccountType(), net::atNull);
    EXPECT_EQ(lost.StartTime(), 0);
    EXPECT_EQ(lost.TotalTime(), 0);
    EXPECT_EQ(lost.Price(), 0);
    EXPECT_EQ(lost.HourPrice(), 0);
    EXPECT_EQ(lost.UsedMinutes(), 0);
    EXPECT_EQ(lost.Icon(), sessions::TClientIcon::icUnreachable);

    // The guest's PC keeps its user and its price of 2.0, and its icon shows that money is still
    // owed.
    EXPECT_EQ(guest.User(), s("Guest"));
    EXPECT_EQ(guest.Price(), 2.0);
    EXPECT_EQ(guest.Icon(), sessions::TClientIcon::icUnreachableOwed);

    // A member's session restored at start: its PC reports it running again.
    member("carol", "pw", 120);
    TVornClient& back = pc("PC3", csUnreachable);
    back.setUser(s("carol"));
    back.setAccountType(net::atMember);
    back.setTotalTime(120);
    back.setStartTime(clock.now() - 30 * platform::OneMinute);
    // The PC turns from unreachable to running with a start 30 minutes back. Those 30 minutes are
    // added to carol's usage, leaving 90 of her 120.
    back.setStatus(csRunning);
    EXPECT_EQ(row("carol").UsedTime, 30);
    EXPECT_EQ(row("carol").RemainTime, 90);
}

TEST_P(ClientEventsTest, APasswordChangesOnlyWithTheOldPasswordAndTwoEqualNewOnes) {
    struct Case {
        const char* user;
        const char* oldPass;
        const char* newPass;
        const char* newPass2;
        bool changes;
    } cases[] = {
        {"bob", "wrong", "new1", "new1", false}, {"bob", "pw", "new1", "new2", false},
        {"BOB", "pw", "new1", "new1", false},    {"bob", "PW", "new1", "new1", false},
        {"bob", "pw", " ", " ", false},          {"bob", "pw", "new1", "new1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newPass2);
        // Every case starts from a freshly added bob, so a change made by one case cannot leak
        // into the next.
        database.exec(s("delete from Customers"));
        member("bob", "pw");
        // PC1 is added to the hub by the first case and reused by the later ones.
        TVornClient* here = hub.VornClients().GetFromHost(s("PC1"));
        if (here == nullptr)
            here = &pc("PC1", csRunning);
        here->setUser(s("bob"));
        here->setPassword(s("pw"));
        net::TPassInfo info;
        info.User = decltype(info.User)::fromText(s(c.user));
        info.Pass = decltype(info.Pass)::fromText(s(c.oldPass));
        info.NewPass = decltype(info.NewPass)::fromText(s(c.newPass));
        info.NewPass2 = decltype(info.NewPass2)::fromText(s(c.newPass2));
        events.OnChangePass(here, info);
        const QString stored = row("bob").PasswordHash;
        // Checks the stored hash against both passwords with case-sensitive matching: exactly one
        // of them matches, depending on whether the change went through. The PC's remembered
        // password follows the hash.
        EXPECT_EQ(memberPasswordMatches(stored, s("new1"), true), c.changes);
        EXPECT_EQ(memberPasswordMatches(stored, s("pw"), true), !c.changes);
        EXPECT_EQ(here->Password(), c.changes ? s("new1") : s("pw"));
    }
}

TEST_P(ClientEventsTest, ANewPcIsMappedByMacAndPricedByItsSession) {
    // Prepaid by default, set before the new PC arrives.
    change([](settings::ServerSettings& s) { s.DefaultPrepaid = true; });
    TVornClient& guest = pc("PC1", csFree);
    guest.setMacAddr(s("00-11-22-33-44-55"));
    // Adding the PC records its MAC address against its host name in the registry. The guest PC is
    // priced at the server's hourly 6 with custom pricing.
    events.OnClientAdd(&guest);
    EXPECT_EQ(
        registry.readString(platform::RegRoot::CurrentUser, ClientsKey, s("00-11-22-33-44-55")),
        s("PC1"));
    EXPECT_DOUBLE_EQ(guest.HourPrice(), 6);
    EXPECT_EQ(guest.PricingType(), net::poCustom);

    member("bob", "pw");
    setField("bob", "DPriceType", int(net::poMember));
    setField("bob", "DMemberPrice", 3);
    TVornClient& running = pc("PC2", csRunning);
    running.setUser(s("bob"));
    running.setAccountType(net::atMember);
    running.setStartTime(clock.now() - 7 * platform::OneMinute);
    // A PC that arrives already running a member's session takes that member's own price of 3. The
    // 7 minutes since its start are counted at once.
    events.OnClientAdd(&running);
    EXPECT_DOUBLE_EQ(running.HourPrice(), 3);
    EXPECT_EQ(running.PricingType(), net::poMember);
    EXPECT_EQ(row("bob").UsedTime, 7); // a running member PC brings its usage along
}

TEST_P(ClientEventsTest, OperatorCallsReachTheWindowUnlessIgnored) {
    TVornClient& here = pc("PC1", csFree);
    QList<int> calls;
    QObject::connect(&events, &ClientEvents::operatorCalled,
                     [&](TVornClient*, int minutes) { calls << minutes; });
    events.OnRequestforLogin(&here, 30);
    change([](settings::ServerSettings& s) { s.IgnoreRequest = true; });
    // With IgnoreRequest on, the call for 45 minutes never reaches the window. Only the earlier
    // call for 30 is emitted.
    events.OnRequestforLogin(&here, 45);
    EXPECT_EQ(calls, QList<int>{30});
}

TEST_P(ClientEventsTest, PauseResumeAndAddedTimeAreLogged) {
    member("bob", "pw");
    TVornClient& here = pc("PC1", csRunning);
    here.setUser(s("bob"));
    events.OnPause(&here);
    events.OnResume(&here);
    events.OnAddTime(&here, 30); // not a member session: the PC is named
    here.setAccountType(net::atMember);
    events.OnAddTime(&here, 15);
    QStringList lines;
    // The four lines come back in the order they were written because the log is sorted by time.
    // Pause and resume name the user and the cashier, while added time names the PC or the member
    // depending on the account type.
    for (const QSqlRecord& r : database.rows(s("select * from Logging order by DTime")))
        lines << r.value(s("DType")).toString() + s(" | ") + r.value(s("DDesc")).toString();
    EXPECT_EQ(lines, (QStringList{s("Pause Time | Pause Time: PC1 [User: bob, Cashier: desk]"),
                                  s("Resume Time | Resume Time: PC1 [User: bob, Cashier: desk]"),
                                  s("Add Time | Add Time: PC1 [Period: 30, Cashier: desk]"),
                                  s("Add Time | Add Time: bob [Period: 15, Cashier: desk]")}));
}

// Two branches on one database, each with its own PCs and client events, tied to its hub as
// a running server ties them. Which branch has a member is decided by the database alone.
class MemberSessionsTest : public ::testing::TestWithParam<test::TestEngine> {
public: // the table of ways a session ends reaches into the fixture
    // A clock, home, registry, settings, store, journal and log that both branches share.
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    settings::SettingsStore settings{registry, home.home(), clock};
    db::Database database{test::testDatabase(GetParam(), home)};
    sessions::SessionStore store{registry};
    sessions::Tariffs tariffs{registry, home.file(platform::files::DataIni)};
    TransactionJournal journal{database, clock, [] { return s("desk"); }};
    SystemLog log{database, clock, [] { return true; }, [](int) {}};
    // Two hubs that share the home directory and the session store. Only the database links them.
    server::TVornClass hubA{clock, home.home()};
    server::TVornClass hubB{clock, home.home()};
    // Each hub has its own client events, branch "A" and branch "B".
    ClientEvents a{{hubA, database, journal, log, registry, store, tariffs, settings, home.home(),
                    clock, [] { return s("desk"); }, s("A")}};
    ClientEvents b{{hubB, database, journal, log, registry, store, tariffs, settings, home.home(),
                    clock, [] { return s("desk"); }, s("B")}};

    void SetUp() override {
        database.open();
        // Both hubs use the one store. Each side's events are connected so that its PCs turning
        // unreachable, being settled or being cleared reach its handlers.
        for (server::TVornClass* hub : {&hubA, &hubB})
            hub->setSessionStore(&store);
        a.connect();
        b.connect();
        // Four members, each with 120 minutes, so a refusal here can only come from a session
        // claim.
        for (const char* name : {"bob", "carol", "dave", "eve"}) {
            NewMember m;
            m.UserName = s(name);
            m.Password = s("pw");
            m.RemainTime = 120;
            addMember(database, clock, false, m);
        }
    }

    TVornClient& pc(server::TVornClass& hub, const QString& host) {
        TVornClient* c = hub.VornClients().Add(host);
        c->setIp(s("127.0.0.%1").arg(hub.VornClients().Count() + 1));
        c->setStatus(csFree);
        return *c;
    }
    // The member typed on the PC's lock screen; true when the session began.
    bool login(ClientEvents& events, TVornClient& client, const char* user) {
        net::TClientData rec;
        rec.Command = net::cmLoginRequest;
        rec.Info.User = net::THostName::fromText(s(user));
        rec.Info.Password = net::THostName::fromText(s("pw"));
        client.setStatus(csLoginPending);
        events.OnLoginRequest(&client, rec);
        // Success is judged only by the PC taking the typed name. The PC is then set running, so
        // it counts as a live session for the checks that follow.
        if (client.User() != s(user))
            return false;
        client.setStatus(csRunning);
        return true;
    }
    QString place(const char* user) {
        // Renders the claim as "branch/host", or as an empty string when the member has no claim.
        const auto at = memberSessionPlace(database, s(user));
        return at ? at->branch + s("/") + at->host : QString();
    }
    void claim(const char* user, const char* branch, const char* host) {
        // Writes the claim columns directly, the way the database would look after a server
        // stopped without clearing them.
        database.exec(s("update Customers set DSessionBranch = :B, DSessionHost = :H "
                        "where DUserName = :U"),
                      {{s("B"), s(branch)}, {s("H"), s(host)}, {s("U"), s(user)}});
    }
};

LANORA_ON_BOTH_ENGINES(MemberSessionsTest);

TEST_P(MemberSessionsTest, AMemberInSessionAtOneBranchIsRefusedAtAnotherUntilItEnds) {
    struct Case {
        const char* how;
        std::function<void(MemberSessionsTest&, TVornClient&)> end;
    };
    const Case cases[] = {
        {"she logs out at the PC",
         [](MemberSessionsTest& t, TVornClient& c) {
             t.a.OnLogoutRequest(&c);
             t.a.OnLogout(&c);
         }},
        {"the PC falls silent",
         [](MemberSessionsTest&, TVornClient& c) { c.setStatus(csUnreachable); }},
        {"the operator settles the session",
         [](MemberSessionsTest& t, TVornClient& c) {
             PaymentDesk desk{t.hubA, t.journal, t.log, t.clock};
             settlePayment(desk, c, std::nullopt, AfterPayment::Nothing);
         }},
        {"the operator clears the PC",
         [](MemberSessionsTest&, TVornClient& c) { c.ResetSession(false); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ++n;
        TVornClient& here = pc(hubA, s("A-PC%1").arg(n));
        TVornClient& there = pc(hubB, s("B-PC%1").arg(n));
        ASSERT_TRUE(login(a, here, "bob"));
        // The claim is found under "BOB" as well, and it names the branch and the PC of the login.
        EXPECT_EQ(place("BOB"), s("A/A-PC%1").arg(n));

        EXPECT_FALSE(login(b, there, "bob"));
        Member m;
        // Branch B learns of the session only through the claim in the shared database.
        EXPECT_EQ(b.validateLogin(there, s("bob"), s("pw"), m), s("User is already in session"));
        EXPECT_EQ(place("bob"), s("A/A-PC%1").arg(n)) << "a refused login takes nothing";

        // Each of the four endings clears the claim. Branch B can then log bob in, and the claim
        // passes to B.
        c.end(*this, here);
        EXPECT_EQ(place("bob"), QString());
        ASSERT_TRUE(login(b, there, "bob")) << "free for every branch once it ended";
        EXPECT_EQ(place("bob"), s("B/B-PC%1").arg(n));
        // The new PC is made inside the call. A is now refused while B holds bob.
        EXPECT_FALSE(login(a, pc(hubA, s("A-PC%1b").arg(n)), "bob"));
        b.OnLogoutRequest(&there);
        b.OnLogout(&there);
        EXPECT_EQ(place("bob"), QString());
    }
}

TEST_P(MemberSessionsTest, AMovedSessionTakesItsClaimAlongAndASecondPcOfTheBranchIsAskedAsBefore) {
    TVornClient& first = pc(hubA, s("A-PC1"));
    TVornClient& idle = pc(hubA, s("A-PC2"));
    ASSERT_TRUE(login(a, first, "carol"));
    // The claim is read as before for a second PC of the same branch, and the login is refused
    // because the session runs on A-PC1.
    EXPECT_FALSE(login(a, pc(hubA, s("A-PC3")), "carol")) << "running on a PC of this branch";

    // Moving the session to the idle PC rewrites the claim's host. Branch B is still refused
    // afterwards.
    first.ChangePC(idle);
    EXPECT_EQ(idle.User(), s("carol"));
    EXPECT_EQ(place("carol"), s("A/A-PC2"));
    EXPECT_FALSE(login(b, pc(hubB, s("B-PC1")), "carol"));
    EXPECT_EQ(place("carol"), s("A/A-PC2"));
}

TEST_P(MemberSessionsTest, AtStartABranchFreesOnlyItsClaimsThatNoSavedSessionHolds) {
    // What the saved sessions brought back onto branch A's PCs.
    for (const auto& [host, user] : {std::pair{"A-PC1", "carol"}, std::pair{"A-PC2", "eve"}}) {
        TVornClient& c = pc(hubA, s(host));
        c.setUser(s(user));
        c.setAccountType(net::atMember);
    }
    // The database as the stopped server left it.
    claim("bob", "A", "A-PC7");   // that session ended while no server wrote it
    claim("carol", "A", "A-PC1"); // still running on its PC
    claim("dave", "B", "A-PC2");  // another branch's
    claim("eve", "", "");         // her session came back, but no claim names it

    // Only branch A's claims are reconciled against the PCs that A's saved sessions brought back.
    // bob's claim names no live PC, so it is freed. carol's claim matches her PC and is kept.
    // dave's claim belongs to branch B and is left alone, even though its host is a PC of A. eve
    // runs on A-PC2 with no claim, so her claim is written.
    a.syncMemberClaims();
    EXPECT_EQ(place("bob"), QString());
    EXPECT_EQ(place("carol"), s("A/A-PC1"));
    EXPECT_EQ(place("dave"), s("B/A-PC2"));
    EXPECT_EQ(place("eve"), s("A/A-PC2"));
}

} // namespace
