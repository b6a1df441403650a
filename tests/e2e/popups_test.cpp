// New windows of pages, end to end: the real main window, its browser processes
// and a local site. One click on a page that calls window.open forty times opens
// one tab; a page that opens windows by itself opens none and its tab shows the
// pop-up bar; once the site is allowed there, its windows open, as many as the
// main window lets one tab have at once. Input comes from xdotool at the main
// window's fixed layout positions (the window is centred on the 1280 x 800 Xvfb
// screen); what happened is read from the log (G_MESSAGES_DEBUG=all).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The middle of the page area, and the bar's "允许" button over it.
constexpr int kPageX = 640, kPageY = 460;
constexpr int kAllowX = 1072, kAllowY = 144;

int Occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class PopupsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        // A button over the whole page whose one click asks for forty windows.
        std::ofstream(site / "burst.html")
            << "<html><head><title>Burst</title></head><body style=\"margin:0\">"
               "<button style=\"position:fixed;left:0;top:0;width:100%;height:100%;"
               "font-size:40px\" onclick=\"let n = 0; for (let i = 0; i < 40; ++i) "
               "if (window.open('b.html?' + i, '_blank')) ++n; document.title = 'clicked ' + n;\">"
               "Forty windows</button></body></html>";
        // Forty windows asked for as the page loads, without a click.
        std::ofstream(site / "auto.html")
            << "<html><head><title>Auto</title></head><body style=\"background:#eef\">"
               "<h1>Opens windows by itself</h1><script>let n = 0;"
               "for (let i = 0; i < 40; ++i) if (window.open('b.html?auto' + i, '_blank')) ++n;"
               "document.title = 'auto ' + n;</script></body></html>";
        std::ofstream(site / "b.html")
            << "<html><head><title>Page B</title></head><body><h1>B</h1></body></html>";
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log");
    }

    std::unique_ptr<Process> StartBox() {
        return std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
    }
    bool Logged(const Process& box, const std::string& text, std::chrono::milliseconds t = 30s) {
        return WaitForText(box.log(), text, t).has_value();
    }
    std::string Log(const Process& box) { return ReadFileText(box.log()); }
    // The site as the program names it: "http://127.0.0.1:PORT".
    std::string Site() const { return site_->url().substr(0, site_->url().size() - 1); }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<LocalSite> site_;
};

TEST_F(PopupsTest, OneClickOpensOneWindowAndPagesWithoutAClickOpenNone) {
    auto box = StartBox();
    ASSERT_TRUE(Logged(*box, "tab 0 navigation complete: " + service_->url() + "/portlets"));
    ASSERT_TRUE(Logged(*box, "tab 0 selected"));
    std::this_thread::sleep_for(500ms);

    // One click, forty window.open calls: one new tab (7) in the page's process.
    EnterAddress(site_->url() + "burst.html");
    ASSERT_TRUE(Logged(*box, "tab 6 navigation complete: " + site_->url() + "burst.html"));
    ASSERT_TRUE(Logged(*box, "tab 6 title: Burst"));
    Click(kPageX, kPageY);
    ASSERT_TRUE(Logged(*box, "tab 7 registered")) << "the click opened no window";
    // window.open gives the page no window object: the window became a tab.
    ASSERT_TRUE(Logged(*box, "tab 6 title: clicked 0"));
    ASSERT_TRUE(Logged(*box, "pop-up bar: tab 6: 39 new windows refused for " + Site()));
    // Proving that no further tab comes: a fixed wait, then the log must not have one.
    std::this_thread::sleep_for(2s);
    std::string log = Log(*box);
    EXPECT_EQ(Occurrences(log, "tab 8 added"), 0);
    EXPECT_EQ(Occurrences(log, " registered: web window"), 3) << "home, 6 and 7";

    // A page that asks for forty windows as it loads opens none; its tab tells.
    EnterAddress(site_->url() + "auto.html");
    ASSERT_TRUE(Logged(*box, "tab 7 title: auto 0"));
    ASSERT_TRUE(Logged(*box, "pop-up bar: tab 7: 40 new windows refused for " + Site()));
    ASSERT_TRUE(Logged(*box, "pop-up bar: shown for tab 7"));
    std::this_thread::sleep_for(500ms);
    Screenshot("popups_blocked.png");
    log = Log(*box);
    EXPECT_EQ(Occurrences(log, "tab 8 added"), 0);

    // "始终允许此网站的弹出窗口": the page opens its windows when it loads again, but
    // the main window makes only a handful for one tab at once.
    Click(kAllowX, kAllowY);
    ASSERT_TRUE(Logged(*box, "pop-up bar: pop-ups allowed for " + Site(), 10s));
    EXPECT_TRUE(Logged(*box, "pop-up bar: hidden"));
    EXPECT_NE(ReadFileText(home_.path() / "data/Lumoba/popup-sites.json").find(Site()),
              std::string::npos);
    const int tabsBefore = Occurrences(Log(*box), " added to the ");
    EnterAddress(site_->url() + "auto.html?again");
    ASSERT_TRUE(Logged(*box, "tab 12 registered"));
    ASSERT_TRUE(Logged(*box, "tab 7: a new window refused: its pages asked for more than 5"));
    ASSERT_TRUE(Logged(*box, "tab 7 title: auto 0"));
    std::this_thread::sleep_for(2s);  // proving no further tabs come
    // Five at once, and one more for each second the page's loop took.
    const int opened = Occurrences(Log(*box), " added to the ") - tabsBefore;
    EXPECT_GE(opened, 5);
    EXPECT_LE(opened, 10);
    Screenshot("popups_allowed.png");
}

}  // namespace
