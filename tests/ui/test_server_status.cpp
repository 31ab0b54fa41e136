// Opens the server's sockets: skips outside scripts/netns-run.
#include "qt_app.h"
#include "support/started_runtime.h"
#include "support/text.h"
#include "ui/server_status_window.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace lanora;
using lanora::test::s;

namespace {

class ServerStatusTest : public test::StartedRuntime {
protected:
    // test::qtApp is called before the started runtime is set up.
    void SetUp() override {
        test::qtApp();
        StartedRuntime::SetUp();
    }
};

TEST_F(ServerStatusTest, TheFiguresAndTheLastSecondsTrafficAreShown) {
    // The settings format "hh:nn" must come out as the Qt format "hh:mm" for the start time.
    runtime->settingsStore().view().TimeFormat = s("hh:nn");
    sessions::TVornClient* pc = runtime->hub().VornClients().Add(s("PC1"));
    pc->setStatus(net::TClientState::csRunning);
    ui::ServerStatusWindow window(*runtime);
    EXPECT_EQ(window.shown(s("status")), s("Connected"));
    EXPECT_EQ(window.shown(s("started")),
              platform::toQDateTime(runtime->hub().StartTime()).toString(s("hh:mm")));
    EXPECT_EQ(window.shown(s("clients")), s("1"));
    EXPECT_EQ(window.shown(s("online")), s("1"));

    // Two seconds later, 2,468,000 bytes more went out over TCP.
    const quint32 udpSent = runtime->hub().UDPSent();
    runtime->hub().addTCPSent(2'468'000);
    // 2,468,000 bytes over two seconds gives the 1,234,000 bytes/s bandwidth checked below.
    clock.advanceSeconds(2);
    window.refresh();
    EXPECT_EQ(window.shown(s("tcpSent")), QLocale().toString(2'468'000));
    EXPECT_EQ(window.shown(s("udpSent")), QLocale().toString(udpSent));
    EXPECT_EQ(window.shown(s("bandwidth")), QLocale().toString(1'234'000) + s(" bytes/s"));
    EXPECT_TRUE(window.shown(s("duration")).endsWith(s(":02")))
        << window.shown(s("duration")).toStdString();

    // A day and an hour later the duration shows the time of day only.
    clock.advanceSeconds(25 * 3600);
    window.refresh();
    EXPECT_TRUE(window.shown(s("duration")).startsWith(s("01:")))
        << window.shown(s("duration")).toStdString();
}

} // namespace
