// The speed gear end to end: the real program, its tab processes with
// bin/Tachy.so, the gear pop-up clicked with xdotool. A page of a local site
// writes its performance.now() into its title; the frame's debug log (tab N
// title: ...) carries it out, so the rate is read off against real time. The
// canvas game of the reference service shows its clocks; screenshots taken
// LUMOBA_E2E_SHOTS show them running fast.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "platform/process_memory.h"
#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Screen positions of the restored, centred 1120 x 720 window: the gear button
// in the address bar, and the pop-up's rows below it (30 pixels each).
constexpr int kGearLeft = 760, kGearX = 808, kGearBottom = 117;
constexpr int kHomeTabX = 230, kTab6X = 430, kTab7X = 630, kTabY = 66;
constexpr int kPopupRowX = kGearLeft + 60;
int PopupRowY(int level) { return kGearBottom + 2 + 1 + level * 30 + 15; }

class GearTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        std::ofstream(site / "clock.html")
            << "<html><head><title>clock</title></head><body style=\"background:#eef\">"
               "<h1 id=c>clock</h1><script>setInterval(() => {"
               "const t = Math.round(performance.now()); document.title = 'clock ' + t;"
               "document.getElementById('c').textContent = (t / 1000).toFixed(1) + ' s';"
               "}, 100);</script></body></html>";
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log");
    }

    std::unique_ptr<Process> StartBox() {
        return std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
    }

    bool Logged(const Process& box, const std::string& text, std::chrono::milliseconds t = 20s) {
        return WaitForText(box.log(), text, t).has_value();
    }

    // The last page clock tab `tab` put in its title, in ms.
    std::optional<long long> LastClock(const Process& box, int tab) {
        const std::string log = ReadFileText(box.log());
        const std::regex line("tab " + std::to_string(tab) + " title: clock (\\d+)");
        std::optional<long long> last;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            last = std::stoll((*it)[1].str());
        return last;
    }

    // How fast tab `tab`'s page clock runs against real time over `span`.
    double MeasureRate(const Process& box, int tab, std::chrono::milliseconds span) {
        const auto a = LastClock(box, tab);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(span);
        const auto b = LastClock(box, tab);
        const double real = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!a || !b) return 0.0;
        return static_cast<double>(*b - *a) / real;
    }

    // Waits until tab `tab`'s page put its clock in its title after `offset` of
    // the log (a page loaded since).
    bool NewClock(const Process& box, int tab, std::size_t offset) {
        const std::string needle = "tab " + std::to_string(tab) + " title: clock ";
        for (int i = 0; i < 300; ++i, std::this_thread::sleep_for(100ms)) {
            const std::string log = ReadFileText(box.log());
            if (log.size() > offset && log.find(needle, offset) != std::string::npos) return true;
        }
        return false;
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<LocalSite> site_;
};

TEST_F(GearTest, PopupLevelRunsTheTabsPageFastAndOtherTabsKeepRealTime) {
    auto box = StartBox();
    ASSERT_TRUE(Logged(*box, "tab 0 navigation complete: " + service_->url() + "/portlets", 30s));
    std::this_thread::sleep_for(500ms);

    // A new tab (6) with the clock page: real time before the gear.
    EnterAddress(site_->url() + "clock.html");
    ASSERT_TRUE(Logged(*box, "tab 6 title: clock "));
    EXPECT_NEAR(MeasureRate(*box, 6, 4s), 1.0, 0.1);

    // The gear pop-up shows the tab's level (0) checked; the last row is 8.5.
    Click(kGearX, 103);
    std::this_thread::sleep_for(600ms);
    Screenshot("gear_popup.png");
    Click(kPopupRowX, PopupRowY(5));
    ASSERT_TRUE(Logged(*box, "tab 6 gear level 5 on 1"));
    ASSERT_TRUE(Logged(*box, "tab 6 gear rate 8.50 set"));
    std::this_thread::sleep_for(500ms);
    const double fast = MeasureRate(*box, 6, 3s);
    EXPECT_NEAR(fast / 8.5, 1.0, 0.1) << fast;
    Screenshot("gear_tab6_fast.png");

    // Another tab (another process: an address entered over the home page opens
    // one) keeps real time, and shows its own gear (0).
    Click(kHomeTabX, kTabY);
    ASSERT_TRUE(Logged(*box, "tab 0 selected\n", 5s));
    EnterAddress(site_->url() + "clock.html");
    ASSERT_TRUE(Logged(*box, "tab 7 registered"));
    ASSERT_TRUE(Logged(*box, "tab 7 title: clock "));
    EXPECT_NEAR(MeasureRate(*box, 7, 4s), 1.0, 0.1);
    Screenshot("gear_tab7_real.png");
    // Switching tabs shows each tab's own gear.
    for (const auto& [x, look] : {std::pair{kTab6X, "toolbar: tab 6 address"},
                                  std::pair{kTab7X, "toolbar: tab 7 address"}}) {
        const std::size_t before = ReadFileText(box->log()).size();
        Click(x, kTabY);
        const std::string want =
            look == std::string("toolbar: tab 6 address") ? "gear 5 on 1" : "gear 0 on 1";
        bool seen = false;
        for (int i = 0; i < 50 && !seen; ++i, std::this_thread::sleep_for(100ms)) {
            const std::string after = ReadFileText(box->log()).substr(before);
            const auto at = after.find(look);
            seen = at != std::string::npos &&
                   after.substr(at, after.find('\n', at) - at).find(want) != std::string::npos;
        }
        EXPECT_TRUE(seen) << look << " ... " << want;
    }

    // The canvas game in tab 7 at 8.5: its clocks at two moments two seconds apart.
    Click(kGearX, 103);
    std::this_thread::sleep_for(600ms);
    Click(kPopupRowX, PopupRowY(5));
    ASSERT_TRUE(Logged(*box, "tab 7 gear rate 8.50 set"));
    EnterAddress(service_->url() + "/games/canvas/");
    ASSERT_TRUE(Logged(*box, "tab 7 navigation complete: " + service_->url() + "/games/canvas/"));
    std::this_thread::sleep_for(1s);
    Screenshot("gear_canvas_1.png");
    std::this_thread::sleep_for(2s);
    Screenshot("gear_canvas_2.png");

    // Back to real time: level 0 resets the process's gear.
    Click(kGearX, 103);
    std::this_thread::sleep_for(600ms);
    Screenshot("gear_popup_level5.png");
    Click(kPopupRowX, PopupRowY(0));
    EXPECT_TRUE(Logged(*box, "tab 7 gear reset done"));
}

// The tab's gear outlives the processes of its page: when the page engine's
// process ends and the player opens the page again, and when the tab's own
// process ends and the player reloads it (重新加载), the page runs at the
// tab's level again, as its gear button shows. The clock readings reach the log
// late on a loaded machine, so only "geared" (8.5, not 1) is asserted here; the
// accuracy is PopupLevelRunsTheTabsPageFast...'s and gear_page_tests'.
TEST_F(GearTest, ARestartedPageRunsAtItsTabsGearAgain) {
    constexpr double kGeared = 4.0;
    auto box = StartBox();
    ASSERT_TRUE(Logged(*box, "tab 0 navigation complete: " + service_->url() + "/portlets", 30s));
    std::this_thread::sleep_for(500ms);
    EnterAddress(site_->url() + "clock.html");
    ASSERT_TRUE(Logged(*box, "tab 6 title: clock "));
    Click(kGearX, 103);
    std::this_thread::sleep_for(600ms);
    Click(kPopupRowX, PopupRowY(5));
    ASSERT_TRUE(Logged(*box, "tab 6 gear rate 8.50 set"));
    const auto tab = TabProcesses(box->log(), 6);
    ASSERT_EQ(tab.size(), 1u);

    // The page engine's processes of the tab.
    const auto tree = Lumoba::Platform::OwnProcessTree(tab[0]);
    std::vector<pid_t> engine;
    for (pid_t web : FindProcesses("WebKitWebProcess"))
        if (std::find(tree.begin(), tree.end(), web) != tree.end()) engine.push_back(web);
    ASSERT_FALSE(engine.empty());
    for (pid_t web : engine) ::kill(web, SIGKILL);
    ASSERT_TRUE(Logged(*box, "tab 6: web process ended"));
    std::size_t offset = ReadFileText(box->log()).size();
    EnterAddress(site_->url() + "clock.html");
    ASSERT_TRUE(NewClock(*box, 6, offset));
    std::this_thread::sleep_for(500ms);
    const double afterEngine = MeasureRate(*box, 6, 4s);
    EXPECT_GT(afterEngine, kGeared) << afterEngine;

    // The tab's own process.
    ::kill(tab[0], SIGKILL);
    ASSERT_TRUE(Logged(*box, "tab 6: its page went away", 10s));
    std::this_thread::sleep_for(300ms);
    offset = ReadFileText(box->log()).size();
    Click(593, 457);  // 重新加载
    ASSERT_TRUE(Logged(*box, "tab 6: reloading its page", 5s));
    ASSERT_TRUE(NewClock(*box, 6, offset));
    std::this_thread::sleep_for(500ms);
    const double afterTab = MeasureRate(*box, 6, 4s);
    EXPECT_GT(afterTab, kGeared) << afterTab;
    Screenshot("gear_restarted_fast.png");
}

}  // namespace
