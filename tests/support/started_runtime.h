#pragma once

#include "support/manual_clock.h"
#include "support/private_network.h"
#include "support/temp_home.h"

#include "desk/server_runtime.h"

#include <gtest/gtest.h>

#include <memory>

namespace lanora::test {

// How a test starts a server in `home`: on free ports and a multicast group of this process's
// own, so that servers of tests running side by side never hear each other.
inline desk::RuntimeOptions runtimeOptions(const TempHome& home) {
    desk::RuntimeOptions options;
    options.home = home.root();
    options.settingAssignments = privateNetworkSettings();
    return options;
}

// A started server in a throw-away home on a manual clock (noon, 9 May 2026 unless the test
// sets it before SetUp). The hub opens its sockets: skips outside scripts/netns-run.
class StartedRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        LANORA_REQUIRE_PRIVATE_NETWORK();
        runtime = std::make_unique<desk::ServerRuntime>(runtimeOptions(home), clock);
        ASSERT_TRUE(runtime->start()) << qPrintable(runtime->error());
    }
    // Whether a derived SetUp may go on after this one.
    bool started() const { return !IsSkipped() && !HasFatalFailure(); }

    ManualClock clock{platform::encodeDate(2026, 5, 9) + platform::encodeTime(12, 0, 0)};
    TempHome home;
    std::unique_ptr<desk::ServerRuntime> runtime;
};

} // namespace lanora::test
