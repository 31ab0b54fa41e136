// Every money operation is one database transaction: a database that refuses one of its
// statements (a trigger that raises, as a full disk or a lock would) leaves every table as it
// was, and doing it again once the database works books everything exactly once. The hub is
// created but never started. Run under scripts/netns-run like every hub test.

#include "db/database.h"
#include "desk/client_events.h"
#include "desk/journal.h"
#include "desk/members.h"
#include "desk/orders.h"
#include "desk/payment.h"
#include "desk/system_log.h"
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

#include <functional>
#include <string>

using namespace lanora;
using namespace lanora::desk;
using platform::toCurrency;
using sessions::TVornClient;

namespace {

using lanora::test::s;

// A café of its own: members, a PC with a member session and cafeteria orders, the journal,
// the payment desk and the client events.
struct Cafe {
    // The database is built from the engine and the home, so both must be declared before
    // database, as they are; build() runs in the body, once every member exists.
    explicit Cafe(test::TestEngine engine)
        : engine(engine), database(test::testDatabase(engine, home)) {
        build();
    }

    test::TestEngine engine;
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(18, 0, 0)};
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    settings::SettingsStore settings{registry, home.home(), clock};
    db::Database database;
    server::TVornClass hub{clock, home.home()};
    sessions::SessionStore store{registry};
    sessions::Tariffs tariffs{registry, home.file(platform::files::DataIni)};
    // The journal's ClearReg hook forwards to the session store declared above; the lambda keeps
    // this, so the hook must not outlive the Cafe.
    TransactionJournal journal{database, clock, [] { return s("desk"); }, hooks()};
    SystemLog log{database, clock, [] { return true; }, [](int) {}};
    // The order book gets the hub's client list, so the hub must be declared before the book.
    OrderBook book{database, clock, s("desk"), &hub.VornClients()};
    PaymentDesk desk{hub, journal, log, clock, 10, s("desk"), book};
    ClientEvents events{{hub, database, journal, log, registry, store, tariffs, settings,
                         home.home(), clock, [] { return s("desk"); }, s("A")}};

    // Two members with 60 minutes each, and a ticket TKAAA (member type 1, member price 2.5) also
    // with 60 minutes. There are 10 Tea and 5 Cake in stock, and two desk orders on PC1 whose
    // quantities take Tea to 8 and Cake to 4 once paid.
    void build() {
        database.open();
        hub.setSessionStore(&store);
        for (const char* name : {"alice", "bob"}) {
            NewMember m;
            m.UserName = s(name);
            m.Password = s("pw");
            m.RemainTime = 60;
            addMember(database, clock, false, m);
        }
        NewMember ticket;
        ticket.UserName = s("TKAAA");
        ticket.Password = s("pw");
        ticket.RemainTime = 60;
        addMember(database, clock, false, ticket);
        database.exec(s("update Customers set DMemberType = 1, DMemberPrice = :P "
                        "where DUserName = 'TKAAA'"),
                      {{s("P"), 2.5}});
        for (const auto& [item, qty] : {std::pair{"Tea", 10}, std::pair{"Cake", 5}})
            database.exec(s("insert into Cafe (DItemName, DQty) values (:N, :Q)"),
                          {{s("N"), s(item)}, {s("Q"), qty}});
        book.AddOrder(s("PC1"), s("Tea"), ordertype::DeskOrder, 3.00, 2);
        book.AddOrder(s("PC1"), s("Cake"), ordertype::DeskOrder, 2.00, 1);
        // PC1 runs alice owing 10 and PC2 runs bob owing 4, both started an hour ago; PC3 stays
        // free for the ticket login.
        session("PC1", "alice", 10);
        session("PC2", "bob", 4);
        hub.VornClients().Add(s("PC3"))->setStatus(net::TClientState::csFree);
        // As a server does at start: the members' sessions on its PCs are claimed.
        events.syncMemberClaims();
    }

    JournalHooks hooks() {
        JournalHooks h;
        h.ClearReg = [this](const QString& host) { store.ClearReg(host); };
        return h;
    }

    TVornClient& session(const char* host, const char* user, double price) {
        TVornClient* c = hub.VornClients().Add(s(host));
        c->setIp(s("127.0.0.%1").arg(hub.VornClients().Count() + 1));
        c->setStatus(net::TClientState::csRunning);
        c->setUser(s(user));
        c->setAccountType(net::atMember);
        c->setStartTime(clock.now() - platform::encodeTime(1, 0, 0));
        c->setPrice(price);
        return *c;
    }
    TVornClient& pc(const char* host) { return *hub.VornClients().GetFromHost(s(host)); }

    // Every row of the tables money touches, in a fixed order, one line each.
    std::string snapshot() {
        // Each row becomes its table name and fields joined by '|', so any changed, added or
        // removed row changes the string, and equal snapshots show that nothing was written.
        QStringList all;
        for (const auto& [table, order] :
             {std::pair{"Transactions", "DID"}, std::pair{"Customers", "DUserName"},
              std::pair{"Orders", "DID"}, std::pair{"Cafe", "DItemName"}})
            for (const QSqlRecord& row :
                 database.rows(s("select * from %1 order by %2").arg(s(table), s(order)))) {
                QStringList fields{s(table)};
                for (int i = 0; i < row.count(); ++i)
                    fields << row.value(i).toString();
                all << fields.join(QLatin1Char('|'));
            }
        return all.join(QLatin1Char('\n')).toStdString();
    }
    // The condition is pasted into the SQL text as given; "1 = 1" counts every row.
    int rows(const char* where) {
        return database.scalar(s("select count(*) from Transactions where %1").arg(s(where)))
            ->toInt();
    }
    // Returns the stored integer, so it compares exactly with toCurrency values without floating
    // error.
    qint64 debt(const char* name) {
        return database
            .scalar(s("select DDebt from Customers where DUserName = :U"), {{s("U"), s(name)}})
            ->toLongLong();
    }
    int stock(const char* item) {
        return database
            .scalar(s("select DQty from Cafe where DItemName = :N"), {{s("N"), s(item)}})
            ->toInt();
    }
};

// Pays PC1 with 5.00 taken and no action afterwards; the payment check below verifies the debt,
// stock and orders this leaves.
void pay(Cafe& cafe) {
    TVornClient& client = cafe.pc("PC1");
    const PaymentDue due = beginPayment(cafe.desk, client);
    finishPayment(cafe.desk, client, due, 5.00, AfterPayment::Nothing);
}

// Builds a login request for TKAAA with its password and hands it to OnLoginRequest for PC3, which
// is first put in login pending.
void loginTicket(Cafe& cafe) {
    net::TClientData rec;
    rec.Command = net::cmLoginRequest;
    rec.Info.User = net::THostName::fromText(s("TKAAA"));
    rec.Info.Password = net::THostName::fromText(s("pw"));
    TVornClient& client = cafe.pc("PC3");
    client.setStatus(net::TClientState::csLoginPending);
    cafe.events.OnLoginRequest(&client, rec);
}

// A statement that fails on purpose: a trigger that raises before `event` ("BEFORE INSERT ON
// Transactions") when `when` holds. `rollback`: SQLite undoes the whole transaction itself, as
// it does after an I/O error; PostgreSQL aborts it on every failure anyway.
struct Fault {
    const char* event;
    const char* when = nullptr;
    bool rollback = false;

    // SQLite takes the WHEN clause and the RAISE kind inside the trigger text, while PostgreSQL
    // needs a plpgsql function to raise and a row trigger with the condition in parentheses.
    void create(Cafe& cafe) const {
        if (cafe.engine == test::TestEngine::Sqlite) {
            cafe.database.exec(s("CREATE TRIGGER fault %1 %2 BEGIN SELECT RAISE(%3, 'fault'); END")
                                   .arg(s(event), when ? s("WHEN ") + s(when) : QString(),
                                        rollback ? s("ROLLBACK") : s("ABORT")));
            return;
        }
        cafe.database.exec(s("CREATE OR REPLACE FUNCTION fault() RETURNS trigger LANGUAGE "
                             "plpgsql AS $$BEGIN RAISE EXCEPTION 'fault'; END$$"));
        cafe.database.exec(s("CREATE TRIGGER fault %1 FOR EACH ROW %2 EXECUTE FUNCTION fault()")
                               .arg(s(event), when ? s("WHEN (%1)").arg(s(when)) : QString()));
    }
    // PostgreSQL drops a trigger by table, taken as the last word of the event: "BEFORE UPDATE OF
    // DDebt ON Customers" gives "Customers".
    void drop(Cafe& cafe) const {
        cafe.database.exec(
            cafe.engine == test::TestEngine::Sqlite
                ? s("DROP TRIGGER fault")
                : s("DROP TRIGGER fault ON %1").arg(s(event).section(QLatin1Char(' '), -1)));
    }
};

class MoneyIsAtomic : public ::testing::TestWithParam<test::TestEngine> {};

LANORA_ON_BOTH_ENGINES(MoneyIsAtomic);

// Each case builds a fresh Cafe, snapshots it and installs the fault. The operation must then
// throw DbError and leave the tables, PC1's price and PC1's minutes unchanged. The fault is then
// dropped, the operation runs again on the same Cafe, and the booking and total journal rows are
// checked.
TEST_P(MoneyIsAtomic, AFailedStatementLeavesEverythingAndTheRetryBooksOnce) {
    struct Case {
        const char* what;
        Fault fault;
        std::function<void(Cafe&)> operation;
        std::function<void(Cafe&)> booked; // what the successful retry left
        int rows;                          // journal rows it wrote
    };
    const auto payment = [](Cafe& c) {
        // 10.00 + 5.00 at the desk, 1.50 VAT, 5.00 taken: 11.50 owed by the member.
        EXPECT_EQ(c.rows("DOP = 1 and DHostName = 'PC1'"), 1);
        EXPECT_EQ(c.rows("DOP = 4"), 1);
        EXPECT_EQ(c.debt("alice"), toCurrency(11.50));
        EXPECT_EQ(c.book.UnpaidTotal(s("PC1")), 0);
        EXPECT_EQ(c.stock("Tea"), 8);
        EXPECT_EQ(c.stock("Cake"), 4);
        EXPECT_EQ(c.pc("PC1").Price(), 0);
    };
    // Worked: 60 + 30 = 90 minutes, and 3.00 cost less 1.00 taken leaves 2.00 owed.
    const auto addTime = [](Cafe& c) {
        EXPECT_EQ(c.rows("DOP = 1 and DUsedTime = 30"), 1);
        EXPECT_EQ(findMember(c.database, s("alice"))->RemainTime, 90);
        EXPECT_EQ(c.debt("alice"), toCurrency(2.00));
    };
    // Bob owed nothing, so collecting 2.00 leaves −2.00, a credit.
    const auto collect = [](Cafe& c) {
        EXPECT_EQ(c.rows("DOP = 1"), 1);
        EXPECT_EQ(c.debt("bob"), toCurrency(-2.00));
    };
    // Bob's session owed 4, which becomes his debt on logout, with one journal row for PC2.
    const auto logout = [](Cafe& c) {
        EXPECT_EQ(c.rows("DOP = 1 and DHostName = 'PC2'"), 1);
        EXPECT_EQ(c.debt("bob"), toCurrency(4.00));
        EXPECT_EQ(findMember(c.database, s("bob"))->RemainTime, 59);
    };
    const auto ticket = [](Cafe& c) {
        EXPECT_EQ(c.rows("DOP = 9"), 1);
        EXPECT_EQ(findMember(c.database, s("TKAAA"))->UsedTime, 1);
    };
    // The payment cases expect two rows, the PC1 session row and the cafeteria row; each other
    // operation books one.
    const Case cases[] = {
        {"payment: the cafeteria row fails",
         {"BEFORE INSERT ON Transactions", "NEW.DOP = 4"},
         pay,
         payment,
         2},
        {"payment: the engine undoes the whole transaction at the cafeteria row",
         {"BEFORE INSERT ON Transactions", "NEW.DOP = 4", true},
         pay,
         payment,
         2},
        {"payment: the stock count fails", {"BEFORE UPDATE ON Cafe"}, pay, payment, 2},
        {"payment: the member's debt fails",
         {"BEFORE UPDATE OF DDebt ON Customers"},
         pay,
         payment,
         2},
        {"payment: marking the orders paid fails", {"BEFORE UPDATE ON Orders"}, pay, payment, 2},
        {"member time: the row after the balance fails",
         {"BEFORE INSERT ON Transactions"},
         [](Cafe& c) {
             AddMemberTime(c.database, c.journal, &c.hub.VornClients(), s("alice"), 30, 3.00, 1.00);
         },
         addTime,
         1},
        {"member time: the debt after the row fails",
         {"BEFORE UPDATE OF DDebt ON Customers"},
         [](Cafe& c) {
             AddMemberTime(c.database, c.journal, &c.hub.VornClients(), s("alice"), 30, 3.00, 1.00);
         },
         addTime,
         1},
        {"debt collected: the debt after the row fails",
         {"BEFORE UPDATE OF DDebt ON Customers"},
         [](Cafe& c) { CollectDebt(c.database, c.journal, s("bob"), 2.00); },
         collect,
         1},
        {"member logs out at the PC: the balance after row and debt fails",
         {"BEFORE UPDATE OF DRemainTime ON Customers"},
         [](Cafe& c) { c.events.OnLogoutRequest(&c.pc("PC2")); },
         logout,
         1},
        {"ticket sold at its first login: marking it used fails",
         {"BEFORE UPDATE OF DUsedTime ON Customers"},
         loginTicket,
         ticket,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Cafe per case, so each starts from the state build() leaves.
        Cafe cafe{GetParam()};
        const std::string before = cafe.snapshot();
        // Read before the fault, so a failed member-time sale can be shown to add no minutes to
        // PC1's session.
        const int minutesBefore = cafe.pc("PC1").TotalTime();
        c.fault.create(cafe);

        EXPECT_THROW(c.operation(cafe), db::DbError);
        EXPECT_EQ(cafe.snapshot(), before);
        // The in-memory session must be unchanged as well as the tables: PC1 still owes its 10.
        EXPECT_EQ(cafe.pc("PC1").Price(), 10) << "the session still owes";
        EXPECT_EQ(cafe.pc("PC1").TotalTime(), minutesBefore) << "no minutes for a failed sale";

        // The database works again: done once more, everything is booked exactly once.
        c.fault.drop(cafe);
        // The retry runs on the same Cafe, so anything the failed attempt left behind would show
        // up below as a double booking.
        c.operation(cafe);
        c.booked(cafe);
        EXPECT_EQ(cafe.rows("1 = 1"), c.rows);
    }
}

} // namespace
