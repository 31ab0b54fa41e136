// What the PCs set off while the database server is away: the server answers them, keeps what
// must be booked and books it once when the database is back.

#include "db/database.h"
#include "desk/client_events.h"
#include "desk/database_watch.h"
#include "desk/journal.h"
#include "desk/members.h"
#include "desk/system_log.h"
#include "platform/datetime.h"
#include "platform/registry.h"
#include "server/vorn_class.h"
#include "sessions/session_store.h"
#include "sessions/tariffs.h"
#include "sessions/vorn_client.h"
#include "settings/settings_store.h"
#include "support/fixtures/database_engines.h"
#include "support/manual_clock.h"
#include "support/postgres_outage.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using net::TClientState::csFree;
using net::TClientState::csRunning;
using net::TClientState::csUnreachable;
using sessions::TVornClient;

namespace {

using test::s;

class DatabaseOutageTest : public ::testing::Test {
protected:
    test::ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    settings::SettingsStore settings{registry, home.home(), clock};
    db::Database database{test::testDatabase(test::TestEngine::Postgres, home)};
    server::TVornClass hub{clock, home.home()};
    TransactionJournal journal{database, clock, [] { return s("desk"); }};
    SystemLog log{database, clock, [] { return true; }, [](int) {}};
    sessions::SessionStore store{registry};
    sessions::Tariffs tariffs{registry, home.file(platform::files::DataIni)};
    DatabaseWatch watch{database, clock, home.file(platform::files::ErrorLog)};
    ClientEvents events{{hub, database, journal, log, registry, store, tariffs, settings,
                         home.home(), clock, [] { return s("desk"); }, s("Main")},
                        bookingHooks()};

    ClientEventsHooks bookingHooks() {
        ClientEventsHooks hooks;
        hooks.book = [this](const QString& what, std::function<void()> booking) {
            watch.book(what, std::move(booking));
        };
        return hooks;
    }

    void SetUp() override {
        database.open();
        hub.setSessionStore(&store);
        NewMember m;
        m.UserName = s("bob");
        m.Password = s("pw");
        m.RemainTime = 120;
        addMember(database, clock, false, m);
    }

    // bob's session running on a PC, as a login at its lock screen starts it.
    TVornClient& session(const char* host) {
        TVornClient* c = hub.VornClients().Add(s(host));
        c->setIp(s("127.0.0.%1").arg(hub.VornClients().Count() + 1));
        c->setStatus(csFree);
        net::TClientData rec;
        rec.Command = net::cmLoginRequest;
        rec.Info.User = net::THostName::fromText(s("bob"));
        rec.Info.Password = net::THostName::fromText(s("pw"));
        events.OnLoginRequest(c, rec);
        c->setStatus(csRunning);
        c->setPrice(3.5);
        return *c;
    }
    QList<QSqlRecord> bookings() {
        return database.rows(s("SELECT DHostName, DOP FROM Transactions ORDER BY DID"));
    }
    Member bob() { return *findMember(database, s("bob")); }
};

struct Ending {
    const char* what;
    std::function<void(ClientEvents&, TVornClient&)> end;
};

// A member's session that ends at the PC, or with the PC falling silent, while the database
// is away: the PC is done with at once, the booking is kept and made once the database is
// back; a login typed meanwhile is answered rather than left waiting.
TEST_F(DatabaseOutageTest, SessionsEndingDuringTheOutageAreBookedOnceAfterIt) {
    events.connect();
    const Ending endings[] = {
        {"logout at the PC",
         [](ClientEvents& e, TVornClient& pc) {
             e.OnLogoutRequest(&pc);
             e.OnLogout(&pc); // the PC's logout that follows
         }},
        {"PC fell silent", [](ClientEvents&, TVornClient& pc) { pc.setStatus(csUnreachable); }},
    };
    TVornClient& other = *hub.VornClients().Add(s("PC9"));
    other.setStatus(csFree);
    int expected = 0;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        TVornClient& pc = session(ending.what);
        ASSERT_EQ(pc.User(), s("bob"));
        const double debtBefore = bob().Debt;
        {
            test::PostgresOutage outage;
            EXPECT_NO_THROW(ending.end(events, pc));
            EXPECT_EQ(watch.waiting().size(), 1);
            net::TClientData rec;
            rec.Command = net::cmLoginRequest;
            rec.Info.User = net::THostName::fromText(s("bob"));
            rec.Info.Password = net::THostName::fromText(s("pw"));
            EXPECT_NO_THROW(events.OnLoginRequest(&other, rec));
            EXPECT_TRUE(other.User().isEmpty());
            watch.tick();
        }
        watch.tick(); // back: the kept booking is made
        watch.tick();
        ++expected;
        const QList<QSqlRecord> rows = bookings();
        ASSERT_EQ(rows.size(), expected);
        EXPECT_EQ(rows.last().value(0).toString(), s(ending.what));
        EXPECT_EQ(rows.last().value(1).toInt(), op::Member);
        EXPECT_DOUBLE_EQ(bob().Debt, debtBefore + 3.5);
        EXPECT_TRUE(watch.waiting().isEmpty());
    }
}

} // namespace
