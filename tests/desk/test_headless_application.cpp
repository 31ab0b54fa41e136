// The headless server's application object keeps serving when an event handler throws.

#include "desk/error_log.h"
#include "desk/headless_application.h"
#include "platform/paths.h"

#include "support/manual_clock.h"
#include "support/temp_home.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lanora;

// The handler writes its log under a temporary home, so the test leaves no files behind; the error
// log is then read from that same home.
TEST(HeadlessApplication, AnExceptionFromATimerSlotIsLoggedAndTheLoopGoesOn) {
    int argc = 1;
    char name[] = "lanora-server";
    char* argv[] = {name, nullptr};
    desk::HeadlessApplication app(argc, argv);
    test::TempHome home;
    test::ManualClock clock;
    desk::ErrorHandler errors(home.home(), clock);
    app.setHandler(&errors);

    bool laterTimerRan = false;
    // The zero-delay slot throws first. The 20 ms slot can only run, set the flag and quit if the
    // application catches that exception inside the event loop.
    QTimer::singleShot(0, &app, [] { throw std::runtime_error("disk full"); });
    QTimer::singleShot(20, &app, [&] {
        laterTimerRan = true;
        QCoreApplication::quit();
    });
    // exec returning 0 with the flag set shows the loop outlived the throw.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(laterTimerRan);

    QFile log(home.file(platform::files::ErrorLog));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("disk full"));
}
