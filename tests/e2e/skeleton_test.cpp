// The process architecture end to end: the main window starts a browser process
// for the home page, the page's window registers and is placed inside the main
// window, and browser processes never outlive the main process.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class SkeletonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
    }

    std::unique_ptr<Process> StartBox(const std::string& logName) {
        return std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / logName,
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
    }

    // The browser processes started by the main process `mainPid` (its "p:" token).
    std::vector<pid_t> BrowserPids(pid_t mainPid) {
        return FindProcesses("p:" + std::to_string(mainPid) + " ");
    }

    // Milliseconds until every pid in `pids` has ended (or the limit).
    long long MsUntilGone(const std::vector<pid_t>& pids, std::chrono::milliseconds limit) {
        const auto start = Clock::now();
        for (;;) {
            bool any = false;
            for (pid_t p : pids) any = any || IsRunning(p);
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (!any || ms > limit) return ms.count();
            std::this_thread::sleep_for(10ms);
        }
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
};

TEST_F(SkeletonTest, HomePageIsPlacedAndBrowserEndsWithinASecondAfterKill) {
    auto box = StartBox("box.log");
    auto log = WaitForText(box->log(), "placed at", 30s);
    ASSERT_TRUE(log) << "the home page's window was never placed";
    EXPECT_NE(log->find("tab 0 registered"), std::string::npos) << *log;

    // The home tab's process, and perhaps already the spare started ahead.
    auto browsers = BrowserPids(box->pid());
    ASSERT_GE(browsers.size(), 1u);

    box->Signal(SIGKILL);
    box->Wait(5s);
    EXPECT_LT(MsUntilGone(browsers, 5000ms), 1500);
}

TEST_F(SkeletonTest, ClosingTheMainProcessEndsItsBrowsersAndASecondStartIsRefused) {
    auto box = StartBox("box.log");
    ASSERT_TRUE(WaitForText(box->log(), "placed at", 30s));
    auto browsers = BrowserPids(box->pid());
    ASSERT_FALSE(browsers.empty());

    // A second main process shows its notice and ends with 0; the first is untouched.
    auto second = StartBox("second.log");
    std::optional<int> rc = second->Wait(3s);
    for (int i = 0; !rc && i < 10; ++i) {
        std::system("xdotool key --clearmodifiers Return >/dev/null 2>&1");
        rc = second->Wait(1s);
    }
    ASSERT_TRUE(rc.has_value()) << "the second start did not end";
    EXPECT_EQ(*rc, 0);
    EXPECT_TRUE(IsRunning(box->pid()));
    EXPECT_EQ(BrowserPids(second->pid()).size(), 0u);

    // SIGTERM closes the window as the user would.
    box->Signal(SIGTERM);
    auto exit = box->Wait(10s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(*exit, 0);
    EXPECT_LT(MsUntilGone(browsers, 5000ms), 1500);
}

}  // namespace
