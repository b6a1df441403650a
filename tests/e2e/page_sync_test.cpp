// Page synchronisation end to end: two pages of a local site in split screen,
// synchronised with the toolbar's "页面同步"; a click and typed text in the left
// page must arrive once in the right page (replayed there as input by the right
// tab's process) and nothing may come back. Each page writes what it saw into
// its title, which the frame's debug log carries out ("tab N title: ...").
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Screen positions of the restored, centred 1120 x 720 window on the 1280 x 800
// screen: the "页面同步" item (shown with split screen, the last of the toolbar's
// shortcuts) and points inside the left and the right page.
constexpr int kPageSyncX = 1010;
constexpr int kLeftPageX = 300, kPageY = 420;
// The notice's 确定 (its only button, at the right), centred over the window.
constexpr int kNoticeOkX = 772, kNoticeOkY = 467;

// Every event the page saw: clicks, presses, releases, the last click's page
// coordinates and the text of its input field, which covers the whole page.
constexpr const char* kPage =
    "<html><head><title>sync</title></head><body style=\"margin:0;background:#eef\">"
    "<textarea id=i style=\"position:absolute;left:0;top:0;width:100%;height:100%;"
    "font-size:40px;background:#eef;border:0\"></textarea><script>"
    "let c=0,d=0,u=0,x=-1,y=-1;const i=document.getElementById('i');"
    "function show(){document.title='sync c='+c+' d='+d+' u='+u+' at='+x+','+y+' t='+i.value+'|';}"
    "addEventListener('click',e=>{c++;x=e.clientX;y=e.clientY;show();},true);"
    "addEventListener('mousedown',()=>{d++;show();},true);"
    "addEventListener('mouseup',()=>{u++;show();},true);"
    "i.addEventListener('input',show);show();"
    "</script></body></html>";

class PageSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        std::ofstream(site / "sync.html") << kPage;
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log");
        // Split screen on Ctrl+Shift+K.
        const fs::path data = home_.path() / "data" / "Lumoba";
        fs::create_directories(data);
        std::ofstream(data / "settings.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><settings><int>"
               "<splitScreenKey>786507</splitScreenKey></int></settings></user>";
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

    // The last title of tab `tab` that the page wrote ("sync ...").
    std::string LastTitle(const Process& box, int tab) {
        const std::string log = ReadFileText(box.log());
        const std::regex line("tab " + std::to_string(tab) + " title: (sync [^\n]*)");
        std::string last;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            last = (*it)[1].str();
        return last;
    }

    // Waits until tab `tab`'s title is `title`; the last title seen otherwise.
    std::string WaitTitle(const Process& box, int tab, const std::string& title,
                          std::chrono::milliseconds t = 10s) {
        const auto end = std::chrono::steady_clock::now() + t;
        std::string last;
        while (std::chrono::steady_clock::now() < end) {
            last = LastTitle(box, tab);
            if (last == title) return last;
            std::this_thread::sleep_for(100ms);
        }
        return last;
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<LocalSite> site_;
};

TEST_F(PageSyncTest, ClickAndTextInTheLeftPageArriveOnceInTheRightOne) {
    auto box = StartBox();
    ASSERT_TRUE(Logged(*box, "tab 0 selected", 30s));
    std::this_thread::sleep_for(500ms);
    const std::string page = site_->url() + "sync.html";
    const std::string fresh = "sync c=0 d=0 u=0 at=-1,-1 t=|";

    // Without split screen the item is hidden; split screen, then the same page right.
    EnterAddress(page);
    ASSERT_TRUE(Logged(*box, "tab 6 registered"));
    ASSERT_EQ(WaitTitle(*box, 6, fresh), fresh);
    Xdo("key ctrl+shift+k");
    ASSERT_TRUE(Logged(*box, "split screen on"));
    ASSERT_TRUE(Logged(*box, "tab 7 registered"));
    std::this_thread::sleep_for(500ms);
    EnterAddress(page);
    ASSERT_EQ(WaitTitle(*box, 7, fresh), fresh);

    Click(kPageSyncX, kToolbarY);
    ASSERT_TRUE(Logged(*box, "page synchronisation on: windows"));
    ASSERT_TRUE(Logged(*box, "tab 6: page synchronisation on"));
    ASSERT_TRUE(Logged(*box, "tab 7: page synchronisation on"));
    std::this_thread::sleep_for(500ms);
    Screenshot("page_sync_notice.png");
    Click(kNoticeOkX, kNoticeOkY);  // the notice goes
    using Sizes = std::vector<std::pair<int, int>>;
    ASSERT_TRUE(WaitForWindows(
                    "DeleteAccountWindow", [](const Sizes& s) { return s.empty(); }, 10s)
                    .empty());

    // Pressed again while the pair holds: one notice, of the pair made now.
    Click(kPageSyncX, kToolbarY);
    ASSERT_FALSE(WaitForWindows(
                     "DeleteAccountWindow", [](const Sizes& s) { return !s.empty(); }, 10s)
                     .empty());
    std::this_thread::sleep_for(1s);  // a fixed wait: no second notice follows
    EXPECT_EQ(VisibleWindowSizes("DeleteAccountWindow").size(), 1u);
    Screenshot("page_sync_notice_again.png");
    Click(kNoticeOkX, kNoticeOkY);
    ASSERT_TRUE(WaitForWindows(
                    "DeleteAccountWindow", [](const Sizes& s) { return s.empty(); }, 10s)
                    .empty());

    Click(kLeftPageX, kPageY);
    Xdo("type --delay 50 hello");
    const std::string left = WaitTitle(*box, 6, "x", 3s);
    std::smatch at;
    ASSERT_TRUE(std::regex_search(left, at, std::regex("at=(\\d+),(\\d+)"))) << left;
    const std::string expected =
        "sync c=1 d=1 u=1 at=" + at[1].str() + "," + at[2].str() + " t=hello|";
    EXPECT_EQ(WaitTitle(*box, 6, expected), expected) << "the left page's own input";
    EXPECT_EQ(WaitTitle(*box, 7, expected), expected)
        << "the right page: the same click at the same page point, the same text, once";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(LastTitle(*box, 6), expected) << "something came back to the left page";
    EXPECT_EQ(LastTitle(*box, 7), expected);
    Screenshot("page_sync_on.png");

    // The right tab's process dies: the left page keeps working, mirroring stops.
    for (pid_t pid : TabProcesses(box->log(), 7)) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(1s);
    Click(kLeftPageX, kPageY + 40);
    Xdo("type --delay 50 X");
    const std::string after = "sync c=2 d=2 u=2 at=" + at[1].str() + "," +
                              std::to_string(std::stoi(at[2].str()) + 40) + " t=helloX|";
    EXPECT_EQ(WaitTitle(*box, 6, after), after);
    EXPECT_TRUE(Logged(*box, "mirroring stops", 5s));
    EXPECT_TRUE(box->Wait(0ms) == std::nullopt) << "the main process went away";
}

}  // namespace
