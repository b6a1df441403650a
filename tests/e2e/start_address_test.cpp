// A "lumoba://" link opened while LumobaBox runs: the second start hands the
// address to the running main window, which opens it, and ends without the
// "already running" message.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;

namespace {

TEST(StartAddressTest, ALaterStartHandsItsLumobaAddressToTheRunningWindow) {
    TempHome home;
    home.Apply();
    Service service(home);
    const std::map<std::string, std::string> env{{"LUMOBA_SERVICE_URL", service.url()},
                                                 {"G_MESSAGES_DEBUG", "all"}};
    Process box({LumobaBoxPath().string()}, home.path() / "box.log", env);
    ASSERT_TRUE(WaitForText(box.log(), "tab 0 navigation complete: " + service.url(), 40s));

    Process second({LumobaBoxPath().string(), "lumoba://id"}, home.path() / "second.log", env);
    EXPECT_TRUE(second.Wait(10s).has_value()) << "the second start did not end";
    EXPECT_TRUE(WaitForText(box.log(), "start address handed over: lumoba://id", 30s));
    EXPECT_TRUE(WaitForText(box.log(), "tab 3 registered", 30s));
    // No message box was shown by the second start.
    EXPECT_EQ(ReadFileText(second.log()).find("already"), std::string::npos);
    std::this_thread::sleep_for(500ms);
    Screenshot("start_address_handed_over.png");

    box.Signal(SIGTERM);
    EXPECT_TRUE(box.Wait(15s).has_value());
}

}  // namespace
