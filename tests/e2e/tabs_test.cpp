// Tabs with real pages, end to end: the main window, its browser processes, the
// reference service and a small local site. The frame's g_debug lines
// (G_MESSAGES_DEBUG=all) show what reached the tab buttons and the toolbar;
// input comes from xdotool at the main window's fixed layout positions (the
// window is centred on the 1280 x 800 Xvfb screen).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Screen positions of the restored, centred 1120 x 720 window.
constexpr int kBackX = 108;
constexpr int kHomeTabX = 230, kTabY = 66;
constexpr int kTab7CloseX = 721;  // the third tab's close button

// A 16 x 16 PNG of one colour.
void WriteIcon(const fs::path& file) {
    // The smallest valid PNG the engine and gdk-pixbuf both decode.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
        0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
        0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

class TabsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        WriteIcon(site / "a.png");
        std::ofstream(site / "a.html")
            << "<html><head><title>Page A</title><link rel=\"icon\" href=\"a.png\"></head>"
               "<body style=\"background:#fde\"><h1>Page A</h1></body></html>";
        std::ofstream(site / "b.html")
            << "<html><head><title>Page B</title></head>"
               "<body style=\"background:#def\"><h1>Page B</h1></body></html>";
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log");
        siteUrl_ = site_->url();
    }

    std::unique_ptr<Process> StartBox() {
        auto box = std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
        return box;
    }

    bool Logged(const Process& box, const std::string& text, std::chrono::milliseconds t = 20s) {
        return WaitForText(box.log(), text, t).has_value();
    }

    std::vector<pid_t> TabPids(const Process& box, int tab) { return TabProcesses(box.log(), tab); }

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
    std::unique_ptr<LocalSite> site_;
    std::string siteUrl_;
};

TEST_F(TabsTest, AddressBarTabsNavigationClosingAndKilledProcesses) {
    auto box = StartBox();
    // The home tab shows the service's home page.
    ASSERT_TRUE(Logged(*box, "tab 0 navigation complete: " + service_->url() + "/portlets", 30s));
    ASSERT_TRUE(Logged(*box, "tab 0 selected"));
    std::this_thread::sleep_for(500ms);

    // Enter over the home page opens a new tab: id 6.
    const std::string a = siteUrl_ + "a.html", b = siteUrl_ + "b.html";
    EnterAddress(a);
    ASSERT_TRUE(Logged(*box, "tab 6 registered")) << "no tab for the typed address";
    EXPECT_TRUE(Logged(*box, "tab 6 title: Page A"));
    EXPECT_TRUE(Logged(*box, "tab 6 icon: /"));
    EXPECT_TRUE(Logged(*box, "toolbar: tab 6 address \"" + a + "\""));
    std::this_thread::sleep_for(500ms);
    Screenshot("tabs_a.png");

    // Enter over an ordinary tab navigates it; back and forward follow.
    EnterAddress(b);
    ASSERT_TRUE(Logged(*box, "tab 6 navigation complete: " + b));
    EXPECT_TRUE(Logged(*box, "tab 6 navigation state: back 1 forward 0"));
    EXPECT_TRUE(Logged(*box, "tab 6 title: Page B"));
    Xdo("mousemove " + std::to_string(kBackX) + " " + std::to_string(kToolbarY) + " click 1");
    EXPECT_TRUE(Logged(*box, "tab 6 navigation state: back 0 forward 1"));
    EXPECT_TRUE(Logged(*box, "toolbar: tab 6 address \"" + a + "\""));

    // Back to home, a second tab: id 7.
    Xdo("mousemove " + std::to_string(kHomeTabX) + " " + std::to_string(kTabY) + " click 1");
    ASSERT_TRUE(Logged(*box, "tab 0 selected\n", 5s));
    EnterAddress(b);
    ASSERT_TRUE(Logged(*box, "tab 7 registered"));
    std::this_thread::sleep_for(800ms);
    Screenshot("tabs_two.png");
    const auto tab6 = TabPids(*box, 6), tab7 = TabPids(*box, 7);
    ASSERT_EQ(tab6.size(), 1u);
    ASSERT_EQ(tab7.size(), 1u);

    // SIGKILL of a tab process: the window and the other tabs go on.
    kill(tab6[0], SIGKILL);
    EXPECT_TRUE(Logged(*box, "tab 6: its page went away", 5s));
    EXPECT_TRUE(IsRunning(box->pid()));
    EXPECT_TRUE(IsRunning(tab7[0]));
    // Its tab shows that the page is gone.
    Xdo("mousemove 440 " + std::to_string(kTabY) + " click 1");
    EXPECT_TRUE(Logged(*box, "tab 6 selected", 5s));
    std::this_thread::sleep_for(300ms);
    Screenshot("tabs_gone.png");
    // "重新加载" starts a new process for the same tab id.
    Xdo("mousemove 593 457 click 1");
    EXPECT_TRUE(Logged(*box, "tab 6: reloading its page", 5s));
    for (int i = 0; i < 100 && TabPids(*box, 6).empty(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(TabPids(*box, 6).size(), 1u);
    EXPECT_TRUE(IsRunning(TabPids(*box, 0).at(0)));
    // The window still answers: the home tab is selected from the strip.
    Xdo("mousemove " + std::to_string(kHomeTabX) + " " + std::to_string(kTabY) + " click 1");
    EXPECT_TRUE(Logged(*box, "tab 7 selected\ntab 0 selected", 5s) ||
                Logged(*box, "tab 0 selected", 5s));

    // Closing tab 7 with its close button ends its process.
    Xdo("mousemove " + std::to_string(kTab7CloseX) + " " + std::to_string(kTabY + 2) + " click 1");
    ASSERT_TRUE(Logged(*box, "tab 7 closed", 5s));
    EXPECT_LT(MsUntilGone(tab7, 5000ms), 1500);

    // SIGKILL of the main process ends every tab process.
    auto all = FindProcesses("p:" + std::to_string(box->pid()) + " ");
    ASSERT_GE(all.size(), 1u);
    box->Signal(SIGKILL);
    box->Wait(5s);
    EXPECT_LT(MsUntilGone(all, 5000ms), 1500);
}

// A page whose images take a few seconds: the status bar shows the load's
// progress at the bottom left of the page area and goes once the load is over.
TEST_F(TabsTest, StatusBarShowsALoadAndGoesAfterIt) {
    const fs::path site = home_.path() / "site";
    std::ofstream(site / "slow.html")
        << "<html><head><title>Slow</title></head><body style=\"background:#eef\">"
           "<h1>Loading</h1><img src=\"slow.png?1\"><img src=\"slow.png?2\"></body></html>";
    WriteIcon(site / "slow.png");
    std::ofstream(home_.path() / "slow_site.py")
        << "import functools, http.server, sys, time\n"
           "class H(http.server.SimpleHTTPRequestHandler):\n"
           "    def do_GET(self):\n"
           "        if self.path.startswith('/slow.png'):\n"
           "            time.sleep(4)\n"
           "        return super().do_GET()\n"
           "handler = functools.partial(H, directory=sys.argv[2])\n"
           "http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), "
           "handler).serve_forever()\n";
    LocalSite slow(site, home_.path() / "slow.log", home_.path() / "slow_site.py");

    auto box = StartBox();
    ASSERT_TRUE(Logged(*box, "tab 0 navigation complete: " + service_->url() + "/portlets", 30s));
    ASSERT_TRUE(Logged(*box, "tab 0 selected"));
    // What the log says of the bar: how often it was shown, and whether its last
    // word is "hidden".
    auto bar = [&] {
        const auto log = WaitForText(box->log(), "", 0ms);
        const std::string text = log ? *log : std::string();
        int shown = 0;
        for (auto at = text.find("status bar shown"); at != std::string::npos;
             at = text.find("status bar shown", at + 1))
            ++shown;
        const auto lastShown = text.rfind("status bar shown");
        const auto lastHidden = text.rfind("status bar hidden");
        const bool hidden = lastShown == std::string::npos ||
                            (lastHidden != std::string::npos && lastHidden > lastShown);
        return std::pair{shown, hidden};
    };
    auto waitFor = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        for (auto end = Clock::now() + limit; Clock::now() < end;
             std::this_thread::sleep_for(100ms))
            if (done()) return true;
        return done();
    };
    // The home page's own load has ended: the bar is gone before the next one.
    ASSERT_TRUE(waitFor([&] { return bar().second; }, 10s));
    const int before = bar().first;
    const std::string url = slow.url() + "slow.html";
    EnterAddress(url);
    ASSERT_TRUE(Logged(*box, "tab 6 registered"));
    EXPECT_TRUE(waitFor([&] { return bar().first > before && !bar().second; }, 10s))
        << "no progress shown during the load";
    std::this_thread::sleep_for(1000ms);
    Screenshot("status_bar.png");
    ASSERT_TRUE(Logged(*box, "tab 6 navigation complete: " + url, 20s));
    EXPECT_TRUE(waitFor([&] { return bar().second; }, 10s)) << "the bar stayed after the load";
}

}  // namespace
