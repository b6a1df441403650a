// A stopped tab process, end to end: the real main window, its browser processes
// and the reference service. While one tab's process is stopped (SIGSTOP) the
// window switches tabs, closes another and opens a new one, each within the send
// deadline; the stopped tab shows the not-responding notice and recovers after
// SIGCONT. The frame's log lines (G_MESSAGES_DEBUG=all) show what happened.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Screen positions of the restored, centred 1120 x 720 window.
constexpr int kHomeTabX = 230, kSecondTabX = 440, kThirdTabX = 640, kTabY = 66;
constexpr int kThirdTabCloseX = 721;
// The main window waits one second for a tab; the rest is a busy machine's slack.
constexpr auto kStepBound = 4000ms;

class TabStallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        std::ofstream(site / "a.html")
            << "<html><head><title>Page A</title></head>"
               "<body style=\"background:#fde\"><h1>Page A</h1></body></html>";
        // Busy for good shortly after it loads.
        std::ofstream(site / "hang.html") << "<html><head><title>Hang</title></head><body>"
                                             "<script>setTimeout(() => { for (;;) {} }, 1500);"
                                             "</script><h1>Hang</h1></body></html>";
        std::ofstream(site / "b.html")
            << "<html><head><title>Page B</title></head>"
               "<body style=\"background:#def\"><h1>Page B</h1></body></html>";
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log");
        siteUrl_ = site_->url();
    }

    void TearDown() override {
        for (pid_t p : stopped_) kill(p, SIGCONT);
    }

    std::unique_ptr<Process> StartBox() {
        return std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
    }

    // Waits for `text` in the log after the first `from` bytes; the time it took.
    std::optional<std::chrono::milliseconds> LoggedAfter(const Process& box, std::size_t from,
                                                         const std::string& text,
                                                         std::chrono::milliseconds limit) {
        const auto start = Clock::now();
        do {
            const std::string log = ReadFileText(box.log());
            if (log.size() > from && log.find(text, from) != std::string::npos)
                return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            std::this_thread::sleep_for(20ms);
        } while (Clock::now() - start < limit);
        return std::nullopt;
    }
    std::size_t LogSize(const Process& box) { return ReadFileText(box.log()).size(); }

    void ClickTab(int x) {
        Xdo("mousemove " + std::to_string(x) + " " + std::to_string(kTabY) + " click 1");
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<LocalSite> site_;
    std::string siteUrl_;
    std::vector<pid_t> stopped_;
};

TEST_F(TabStallTest, StoppedTabProcessNeverFreezesTheWindowAndRecovers) {
    auto box = StartBox();
    ASSERT_TRUE(WaitForText(box->log(), "tab 0 navigation complete: " + service_->url(), 30s));
    std::this_thread::sleep_for(500ms);
    // Tabs: home, 6 (Page A), 7 (Page B).
    EnterAddress(siteUrl_ + "a.html");
    ASSERT_TRUE(WaitForText(box->log(), "tab 6 title: Page A", 30s));
    ClickTab(kHomeTabX);
    ASSERT_TRUE(WaitForText(box->log(), "tab 6 selected\ntab 0 selected", 5s).has_value() ||
                WaitForText(box->log(), "tab 0 selected", 5s).has_value());
    EnterAddress(siteUrl_ + "b.html");
    ASSERT_TRUE(WaitForText(box->log(), "tab 7 title: Page B", 30s));
    std::size_t at = LogSize(*box);
    ClickTab(kSecondTabX);
    ASSERT_TRUE(LoggedAfter(*box, at, "tab 6 selected", 5s));
    std::this_thread::sleep_for(500ms);

    const auto tab6 = TabProcesses(box->log(), 6);
    ASSERT_EQ(tab6.size(), 1u);
    kill(tab6[0], SIGSTOP);
    stopped_.push_back(tab6[0]);
    std::this_thread::sleep_for(200ms);

    // Switching to the home tab: one deadline, then tab 6 is marked.
    at = LogSize(*box);
    ClickTab(kHomeTabX);
    auto took = LoggedAfter(*box, at, "tab 0 selected", kStepBound);
    ASSERT_TRUE(took) << "the window waited for the stopped tab";
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 6: not responding", 1s));

    // Closing another tab and opening a new one go on while it is stopped.
    at = LogSize(*box);
    Xdo("mousemove " + std::to_string(kThirdTabCloseX) + " " + std::to_string(kTabY + 2) +
        " click 1");
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 7 closed", kStepBound));
    at = LogSize(*box);
    EnterAddress(siteUrl_ + "b.html");
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 8 registered", 30s));
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 8 title: Page B", 30s));

    // Its own tab shows the notice.
    at = LogSize(*box);
    ClickTab(kSecondTabX);
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 6 selected", kStepBound));
    EXPECT_TRUE(IsRunning(box->pid()));
    std::this_thread::sleep_for(500ms);
    Screenshot("tab_not_responding.png");

    // Continued, it answers the probe and the notice goes.
    at = LogSize(*box);
    kill(tab6[0], SIGCONT);
    stopped_.clear();
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 6: responding again", 10s));
    std::this_thread::sleep_for(500ms);
    Screenshot("tab_recovered.png");
    at = LogSize(*box);
    ClickTab(kHomeTabX);
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 0 selected", kStepBound));
    EXPECT_FALSE(LoggedAfter(*box, at, "not responding", 1500ms));
}

TEST_F(TabStallTest, CloseOnTheNoticeEndsTheStoppedProcessAndItsTab) {
    auto box = StartBox();
    ASSERT_TRUE(WaitForText(box->log(), "tab 0 navigation complete: " + service_->url(), 30s));
    std::this_thread::sleep_for(500ms);
    EnterAddress(siteUrl_ + "a.html");
    ASSERT_TRUE(WaitForText(box->log(), "tab 6 title: Page A", 30s));
    std::this_thread::sleep_for(500ms);
    const auto tab6 = TabProcesses(box->log(), 6);
    ASSERT_EQ(tab6.size(), 1u);
    kill(tab6[0], SIGSTOP);
    stopped_.push_back(tab6[0]);
    std::this_thread::sleep_for(200ms);
    std::size_t at = LogSize(*box);
    ClickTab(kHomeTabX);
    ASSERT_TRUE(LoggedAfter(*box, at, "tab 6: not responding", kStepBound));
    at = LogSize(*box);
    ClickTab(kSecondTabX);
    ASSERT_TRUE(LoggedAfter(*box, at, "tab 6 selected", kStepBound));
    std::this_thread::sleep_for(500ms);
    // "关闭标签", right of "等待" in the middle of the page.
    at = LogSize(*box);
    Xdo("mousemove 674 457 click 1");
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 6: ending its process", kStepBound));
    EXPECT_TRUE(LoggedAfter(*box, at, "tab 6 closed", kStepBound));
    for (int i = 0; i < 100 && IsRunning(tab6[0]); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(IsRunning(tab6[0]));
    stopped_.clear();
    EXPECT_TRUE(IsRunning(box->pid()));
}

TEST_F(TabStallTest, HungPageIsAskedAboutInItsOwnTabAndOkStopsIt) {
    auto box = StartBox();
    ASSERT_TRUE(WaitForText(box->log(), "tab 0 navigation complete: " + service_->url(), 30s));
    std::this_thread::sleep_for(500ms);
    EnterAddress(siteUrl_ + "b.html");
    ASSERT_TRUE(WaitForText(box->log(), "tab 6 title: Page B", 30s));
    ClickTab(kHomeTabX);
    EnterAddress(siteUrl_ + "hang.html");
    ASSERT_TRUE(WaitForText(box->log(), "tab 7 title: Hang", 30s));
    std::this_thread::sleep_for(2500ms);
    // Input makes the engine wait for the page and find it unresponsive.
    const std::size_t at = LogSize(*box);
    Xdo("mousemove 640 400 click 1 key a");
    auto asked = LoggedAfter(*box, at, "asking in the page", 40s);
    ASSERT_TRUE(asked) << "no question about the hung page";
    EXPECT_GE(asked->count(), 8000) << "asked before the page stayed unresponsive for long";
    // The main window works meanwhile, and the other tab is untouched.
    const std::size_t before = LogSize(*box);
    ClickTab(kSecondTabX);
    EXPECT_TRUE(LoggedAfter(*box, before, "tab 6 selected", kStepBound));
    ClickTab(kThirdTabX);
    EXPECT_TRUE(LoggedAfter(*box, before, "tab 7 selected", kStepBound));
    std::this_thread::sleep_for(500ms);
    Screenshot("hung_page_question.png");
    // 确定, left of the two buttons in the middle of the page, ends the page's web process.
    Xdo("mousemove 612 457 click 1");
    EXPECT_TRUE(LoggedAfter(*box, before, "tab 7 title: 页面已停止", 10s));
    std::this_thread::sleep_for(500ms);
    Screenshot("hung_page_stopped.png");
}

}  // namespace
