// Pop-up windows of the real program are as large as what they show: the tab
// menu of the home tab (three entries) and of an ordinary tab (six), measured as
// the X server has the window, not as the program computed it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;

namespace {

// Screen positions of the restored, centred 1120 x 720 window: the home tab and,
// once a page is open, the second tab button.
constexpr int kHomeTabX = 230, kSecondTabX = 390, kTabY = 66;

using Sizes = std::vector<std::pair<int, int>>;

// Right-clicks the tab button at `x` and returns the tab menu's sizes once one
// is shown; the menu is closed again.
Sizes TabMenuAt(int x, const std::string& shot) {
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(kTabY) + " click 3");
    const Sizes sizes = WaitForWindows(
        "TabBox", [](const Sizes& s) { return !s.empty(); }, 20s);
    Screenshot(shot);
    Click(640, 48);  // the title bar: the menu closes as it loses the focus
    WaitForWindows(
        "TabBox", [](const Sizes& s) { return s.empty(); }, 20s);
    return sizes;
}

TEST(WindowsFit, TabMenusAreAsTallAsTheirEntries) {
    TempHome home;
    home.Apply();
    Service service(home);
    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(WaitForText(box.log(), "tab 0 selected", 60s)) << ReadFileText(box.log());

    // The home tab's menu: 关闭其他标签, 锁定全部标签, 解锁全部标签 (3 x 33 px and
    // a 4 px inset above and below).
    EXPECT_EQ(TabMenuAt(kHomeTabX, "windows_fit_home_tab_menu.png"), (Sizes{{168, 107}}));

    // An ordinary tab's menu has all six entries.
    EnterAddress(service.url() + "/");
    ASSERT_TRUE(WaitForText(box.log(), "tab 6 registered", 30s)) << ReadFileText(box.log());
    EXPECT_EQ(TabMenuAt(kSecondTabX, "windows_fit_page_tab_menu.png"), (Sizes{{168, 206}}));
}

}  // namespace
