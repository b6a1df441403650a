// Full screen and the tabs end to end: F11 and Esc pressed inside a page, the tab
// told about full screen (1267), and the full-screen notice asked for when the
// pointer comes to the top of the full-screen page. The page counts the Esc and
// F11 presses it gets in its title, which the frame's log carries out.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPage =
    "<html><head><title>keys</title></head><body style=\"margin:0;height:100vh;background:#fee\">"
    "<h1>keys</h1><script>let esc=0,f11=0;"
    "function show(){document.title='keys esc='+esc+' f11='+f11;}"
    "addEventListener('keydown',e=>{if(e.key==='Escape')esc++;if(e.key==='F11')f11++;show();});"
    "show();</script></body></html>";

class FullScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        std::ofstream(site / "keys.html") << kPage;
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log");
    }

    bool Logged(const Process& box, const std::string& text, std::chrono::milliseconds t = 20s) {
        return WaitForText(box.log(), text, t).has_value();
    }

    std::size_t Count(const Process& box, const std::string& text) {
        const std::string log = ReadFileText(box.log());
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    // The last title tab 6 wrote ("keys ...").
    std::string LastTitle(const Process& box) {
        const std::string log = ReadFileText(box.log());
        const std::regex line("tab 6 title: (keys [^\n]*)");
        std::string last;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            last = (*it)[1].str();
        return last;
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<LocalSite> site_;
};

TEST_F(FullScreenTest, F11AndEscInsideAPageAndTheNoticeAtTheTop) {
    Process box({LumobaBoxPath().string()}, home_.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service_->url()}, {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(Logged(box, "tab 0 selected", 30s));
    std::this_thread::sleep_for(500ms);
    EnterAddress(site_->url() + "keys.html");
    ASSERT_TRUE(Logged(box, "tab 6 title: keys esc=0 f11=0"));
    Xdo("mousemove 640 500 click 1");
    std::this_thread::sleep_for(300ms);

    // Esc without full screen belongs to the page.
    Xdo("key Escape");
    ASSERT_TRUE(Logged(box, "tab 6 title: keys esc=1 f11=0", 5s));
    EXPECT_TRUE(Logged(box, "key command 0, key 27"));

    // F11 in the page: full screen, the page does not get the key, the tab is told.
    Xdo("key F11");
    ASSERT_TRUE(Logged(box, "key command 0, key 122"));
    ASSERT_TRUE(Logged(box, "tab 6: full screen on"));
    // The hint at the top comes with full screen and goes after its time, though
    // the player stays in the page and never gives it the focus.
    using Sizes = std::vector<std::pair<int, int>>;
    EXPECT_FALSE(WaitForWindows(
                     "FullScreenWindow", [](const Sizes& s) { return !s.empty(); }, 10s)
                     .empty());
    Screenshot("full_screen_hint.png");
    EXPECT_TRUE(WaitForWindows(
                    "FullScreenWindow", [](const Sizes& s) { return s.empty(); }, 20s)
                    .empty());
    EXPECT_EQ(Count(box, "pointer at the top of the full-screen page"), 0u);
    Xdo("mousemove 640 400");
    std::this_thread::sleep_for(300ms);
    Xdo("mousemove 640 10");
    EXPECT_TRUE(Logged(box, "tab 6: pointer at the top of the full-screen page: notice", 5s));
    std::this_thread::sleep_for(500ms);
    Screenshot("full_screen_notice.png");
    // Once per visit of the top band.
    Xdo("mousemove 650 12");
    Xdo("mousemove 660 400");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Count(box, "pointer at the top of the full-screen page"), 1u);
    Xdo("mousemove 640 5");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Count(box, "pointer at the top of the full-screen page"), 2u);

    // The notice took the focus (it says "按 F11 或 Esc 退出"): Esc there leaves
    // full screen; the page does not get it.
    Xdo("key Escape");
    ASSERT_TRUE(Logged(box, "tab 6: full screen off", 5s));
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(LastTitle(box), "keys esc=1 f11=0");
    // Without full screen the top of the page asks for nothing.
    const std::size_t asked = Count(box, "pointer at the top of the full-screen page");
    Xdo("mousemove 640 400");
    Xdo("mousemove 640 160");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Count(box, "pointer at the top of the full-screen page"), asked);

    // The main window has the focus back: F11 in the page again, and out with Esc.
    Xdo("mousemove 640 500 click 1");
    std::this_thread::sleep_for(300ms);
    Xdo("key F11");
    EXPECT_TRUE(WaitForText(box.log(), "tab 6: full screen on", 30s).has_value());
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Count(box, "tab 6: full screen on"), 2u);
    EXPECT_EQ(Count(box, "key command 0, key 122"), 2u) << "F11 came from the page";
    Xdo("key Escape");
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(Count(box, "tab 6: full screen off"), 2u);
    EXPECT_EQ(LastTitle(box), "keys esc=1 f11=0");
}

}  // namespace
