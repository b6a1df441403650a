// The tool pop-up in the real program: the tool button opens it, its check boxes
// pin 身份证 and 全屏 on the shortcut strip, and both the pinned 身份证 button and
// its row open the identity card page.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;

namespace {

// Screen positions in the restored, centred 1120 x 720 main window: the tool
// button (right end of the shortcut area), the pop-up's rows (25 px from y 125)
// with the check box and the name, and the pinned 身份证 button on the strip once
// the strip has grown by 21 pixels for it and 19 for 全屏.
constexpr int kToolButtonX = 1044;
constexpr int kCheckBoxX = 923, kRowNameX = 975;
constexpr int RowY(int row) { return 137 + 25 * row; }
constexpr int kIdCardRow = 1, kFullScreenRow = 2;
constexpr int kPinnedIdCardX = 998, kPinnedIdCardY = 101;

std::size_t Count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

TEST(ToolPopupTest, PinnedAndListedIdCardOpenItsPage) {
    TempHome home;
    home.Apply();
    Service service(home);
    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(WaitForText(box.log(), "tab 0 selected", 30s));
    ASSERT_TRUE(WaitForText(box.log(), "loaded 1", 30s));
    std::this_thread::sleep_for(1500ms);
    const std::string opened = "open address \"lumoba://id\"";

    ClickAt(std::to_string(kToolButtonX) + " " + std::to_string(kToolbarY));
    ClickAt(std::to_string(kCheckBoxX) + " " + std::to_string(RowY(kIdCardRow)));
    ClickAt(std::to_string(kCheckBoxX) + " " + std::to_string(RowY(kFullScreenRow)));
    Screenshot("tool_popup_pinned.png");
    // The tool button closes the pop-up; the pinned button opens the page.
    ClickAt(std::to_string(kToolButtonX) + " " + std::to_string(kToolbarY));
    ClickAt(std::to_string(kPinnedIdCardX) + " " + std::to_string(kPinnedIdCardY));
    ASSERT_TRUE(WaitForText(box.log(), opened, 30s)) << ReadFileText(box.log());

    // The row opens it too, and the pop-up closes.
    ClickAt(std::to_string(kToolButtonX) + " " + std::to_string(kToolbarY));
    ClickAt(std::to_string(kRowNameX) + " " + std::to_string(RowY(kIdCardRow)));
    for (int i = 0; i < 100 && Count(ReadFileText(box.log()), opened) < 2; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Count(ReadFileText(box.log()), opened), 2u);
    Screenshot("tool_popup_id_page.png");
}

}  // namespace
