// The desk's own parts of controlling the PCs: the shutdown countdown and waking PCs.
#include "desk/client_events.h"
#include "desk/shutdown_countdown.h"
#include "desk/wake_up.h"
#include "platform/registry.h"
#include "server/vorn_class.h"

#include "support/event_loop.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using enum net::TClientState;
using lanora::test::s;

namespace {

class ShutdownCountdownTest : public test::StartedRuntime {
protected:
    // The countdown's timer needs the application; the test ticks it itself.
    void SetUp() override {
        test::application();
        StartedRuntime::SetUp();
    }
    // Shutdown rows from Logging, each as "type | description", to check what the countdown
    // logged.
    QStringList logged() {
        QStringList out;
        for (const QSqlRecord& r : runtime->database().rows(
                 s("select DType, DDesc from Logging where DType = 'Shutdown'")))
            out << r.value(0).toString() + s(" | ") + r.value(1).toString();
        return out;
    }
};

TEST_F(ShutdownCountdownTest, TheShutdownGoesOutOnTheLastTickAndNotBefore) {
    runtime->setOperatorName(s("Ayla"));
    // AutoLog must be on for the final send to leave a Logging row.
    runtime->settingsStore().server().AutoLog = true;
    ShutdownCountdown countdown(*runtime);
    int sent = 0;
    QObject::connect(&countdown, &ShutdownCountdown::sent, [&] { ++sent; });

    // Zero or negative minutes are refused and start nothing.
    EXPECT_FALSE(countdown.start(0));
    EXPECT_FALSE(countdown.start(-3));
    EXPECT_FALSE(countdown.running());

    ASSERT_TRUE(countdown.start(5));
    ASSERT_TRUE(countdown.start(2)); // a new countdown replaces the running one
    // The text shows the remaining minutes before each tick.
    EXPECT_EQ(countdown.text(), s("00:02 minutes"));
    countdown.tick();
    EXPECT_EQ(countdown.text(), s("00:01 minutes"));
    // One tick left: nothing sent or logged yet.
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(logged().isEmpty());
    // The tick that reaches zero sends the shutdown exactly once and ends the countdown.
    countdown.tick();
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(countdown.finished());
    EXPECT_FALSE(countdown.running());
    EXPECT_EQ(countdown.text(), s("Sent shutdown to all computers"));
    EXPECT_EQ(logged(), QStringList{s("Shutdown | Shutdown Clients by Time: Ayla")});

    // Cancelling after the end clears the text and the finished flag, and sends nothing further.
    countdown.cancel();
    EXPECT_FALSE(countdown.finished());
    EXPECT_TRUE(countdown.text().isEmpty());
    EXPECT_EQ(sent, 1);
}

// WakeUp reads its MAC-to-host map from the registry in the temp home and wakes through the given
// sender. Here the sender only records MACs and reports success.
class WakeUpTest : public ::testing::Test {
protected:
    test::ManualClock clock;
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    server::TVornClass hub{clock, home.home()};
    QStringList woken;
    WakeUp wake{registry, hub.VornClients(), [this](const QString& mac) {
                    woken << mac;
                    return true;
                }};

    // Writes one map entry: the value name is the MAC and its data the host.
    void known(const char* mac, const char* host) {
        registry.writeString(platform::RegRoot::CurrentUser, ClientsKey, s(mac), s(host));
    }
    // Adds a PC to the hub's list with its MAC and state.
    void listed(const char* host, const char* mac, net::TClientState state) {
        sessions::TVornClient* c = hub.VornClients().Add(s(host));
        c->setMacAddr(s(mac));
        c->setStatus(state);
    }
};

TEST_F(WakeUpTest, PcsThatAreOffCanBeWokenFromTheMapOfEveryPcSeen) {
    known("00-11-22-33-44-01", "PC1");
    known("00-11-22-33-44-02", "PC2");
    known("00-11-22-33-44-03", "PC3");
    listed("PC1", "00-11-22-33-44-01", csRunning);
    listed("PC2", "00-11-22-33-44-02", csUnreachable);

    // Offered: the unreachable PC and the one not listed at all.
    EXPECT_EQ(wake.sleeping(), (QList<WakeUp::Known>{{s("PC2"), s("00-11-22-33-44-02")},
                                                     {s("PC3"), s("00-11-22-33-44-03")}}));
    // wakeAll sends to every MAC in the map, the running PC included, and returns how many sends
    // succeeded.
    EXPECT_EQ(wake.wakeAll(), 3);
    EXPECT_EQ(woken, (QStringList{s("00-11-22-33-44-01"), s("00-11-22-33-44-02"),
                                  s("00-11-22-33-44-03")}));

    woken.clear();
    // A single listed PC is woken by its own MAC.
    EXPECT_TRUE(wake.wake(*hub.VornClients().GetFromHost(s("PC1"))));
    EXPECT_EQ(woken, QStringList{s("00-11-22-33-44-01")});

    // forget removes the entry from the map, so only PC2 is still offered.
    EXPECT_TRUE(wake.forget(s("00-11-22-33-44-03")));
    EXPECT_EQ(wake.sleeping().size(), 1);
}

TEST_F(WakeUpTest, WithoutTheMapNothingIsWoken) {
    // With an empty map, nothing is offered or sent.
    EXPECT_EQ(wake.wakeAll(), 0);
    EXPECT_TRUE(wake.sleeping().isEmpty());
    EXPECT_TRUE(woken.isEmpty());
}

} // namespace
