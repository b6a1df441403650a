// The main window's gear bookkeeping: the level table, the gear button's look,
// what setting a tab's gear sends to its window, 1260/1261 between tabs, the
// on/off control, and the pop-up opened from the gear button.
#include "frame/tab_gear.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/gear_library.h"
#include "frame/gear_levels.h"
#include "frame/main_frame.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/setting_property_tree_mgr.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "tests/support/xdg_folders.h"
#include "ui/button.h"
#include "ui/container.h"

using namespace Lumoba;
using Testing::RunFor;
using Testing::RunUntil;
namespace P = Protocol;
using Platform::LPARAM;
using Platform::LRESULT;
using Platform::WPARAM;

namespace {

// Levels 0 to 5 map to a rate of whole.tenths. Level 0 alone is a reset, and the image suffix is a
// separate column that is not built from the rate. Any other level, such as 6, -1 or 99, gives
// rate 1.0, no reset and suffix 0_0.
TEST(GearLevelTest, RatesAndImageSuffixesAreAsTheTableGivesThem) {
    struct Row {
        int level;
        bool reset;
        int whole, tenths;
        const char* suffix;
    };
    const Row rows[] = {
        {0, true, 0, 0, "0_0"},  {1, false, 1, 5, "1_5"},  {2, false, 2, 5, "2_0"},
        {3, false, 3, 0, "3_5"}, {4, false, 5, 0, "5_0"},  {5, false, 8, 5, "8_5"},
        {6, false, 1, 0, "0_0"}, {-1, false, 1, 0, "0_0"}, {99, false, 1, 0, "0_0"}};
    for (const Row& r : rows) {
        const Frame::GearLevel g = Frame::GearLevelOf(r.level);
        EXPECT_EQ(g.reset, r.reset) << r.level;
        EXPECT_EQ(g.whole, r.whole) << r.level;
        EXPECT_EQ(g.tenths, r.tenths) << r.level;
        EXPECT_STREQ(g.imageSuffix, r.suffix) << r.level;
    }
    // The gear image is 95 wide and holds four rows, each 28 tall. When on, the normal look uses
    // 0–28 and hot and pushed use 28–56. When off (level 5 below), these become 56–84 and 84–112.
    EXPECT_EQ(Frame::GearButtonAttributes(2, true),
              "normalimage=\"file='MAIN_BTN_GEAR_2_0.png' source='0,0,95,28'\" "
              "hotimage=\"file='MAIN_BTN_GEAR_2_0.png' source='0,28,95,56'\" "
              "pushedimage=\"file='MAIN_BTN_GEAR_2_0.png' source='0,28,95,56'\" ");
    EXPECT_EQ(Frame::GearButtonAttributes(5, false),
              "normalimage=\"file='MAIN_BTN_GEAR_8_5.png' source='0,56,95,84'\" "
              "hotimage=\"file='MAIN_BTN_GEAR_8_5.png' source='0,84,95,112'\" "
              "pushedimage=\"file='MAIN_BTN_GEAR_8_5.png' source='0,84,95,112'\" ");
}

// Each Sent records one WM_LUMOBA_WEB_GEAR message that reached a tab's message window. The
// defaulted == lets a whole vector be compared in one EXPECT_EQ.
struct Sent {
    Platform::HWND window;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Sent&) const = default;
};

class TabGearTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-gear-test").string();
        ASSERT_FALSE(root.empty());
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    // The settings file is removed so that no gear state stored by an earlier run leaks in. Tab 8
    // has a record but no window, so anything sent to it would go to window 0.
    void SetUp() override {
        std::filesystem::remove(Utils::SettingsFilePath());
        frame_ = std::make_unique<Frame::CMainFrame>();
        frame_->Create(nullptr, "LumobaBox");
        g_object_ref(frame_->GetGtkWindow());
        frame_->ShowWindow();
        ASSERT_TRUE(
            RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(frame_->GetGtkWindow())); }));
        // Tabs 6 and 7 with windows that record the gear messages; 8 without a window.
        for (int id : {6, 7, 8}) tabs_[id] = std::make_shared<Frame::CTabData>();
        for (int id : {6, 7}) {
            windows_[id] = Platform::CreateMessageWindow(
                [this](Platform::HWND h, Platform::UINT msg, WPARAM w, LPARAM l) -> LRESULT {
                    if (msg == P::WM_LUMOBA_WEB_GEAR) sent_.push_back({h, w, l});
                    return 0;
                });
        }
        // The hooks look up a tab's record (nullptr when unknown), the current tab id taken from
        // current_, and a tab's window (0 when none).
        gear_ = std::make_unique<Frame::TabGear>(
            *frame_, Frame::TabGearHooks{[this](int id) -> std::shared_ptr<Frame::CTabData> {
                                             auto it = tabs_.find(id);
                                             return it == tabs_.end() ? nullptr : it->second;
                                         },
                                         [this] { return current_; },
                                         [this](int id) -> Platform::HWND {
                                             auto it = windows_.find(id);
                                             return it == windows_.end() ? 0 : it->second;
                                         }});
        gear_->Install();
    }

    // The gear object goes before the windows it sends to, and those windows go before the frame.
    void TearDown() override {
        gear_.reset();
        for (auto& [id, w] : windows_) Platform::DestroyMessageWindow(w);
        frame_.reset();
    }

    // This rebuilds the "file' source='l,t,r,b" form used in GearButtonAttributes, so tests can
    // search for a fragment of that attribute text. Without a source rectangle, only the file name
    // is returned.
    std::string ButtonImage() {
        const UI::ImageRef& image = frame_->RequireControl<UI::Button>("btnGear").GetNormalImage();
        if (!image.source) return image.file;
        const UI::Rect& r = *image.source;
        return image.file + "' source='" + std::to_string(r.left) + "," + std::to_string(r.top) +
               "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
    }

    std::unique_ptr<Frame::CMainFrame> frame_;
    std::unique_ptr<Frame::TabGear> gear_;
    std::map<int, std::shared_ptr<Frame::CTabData>> tabs_;
    std::map<int, Platform::HWND> windows_;
    std::vector<Sent> sent_;
    int current_ = 6;
};

TEST_F(TabGearTest, SettingAGearStoresItSendsTheRateOrResetAndShowsTheLook) {
    EXPECT_EQ(tabs_[6]->gearLevel, 0);  // a new tab: level 0, on
    EXPECT_TRUE(tabs_[6]->gearOn);

    // Level 2 and on gives GearRateLParam(2, 5), which is rate 2.5, sent to tab 6's window, and
    // the button shows row 0–28 of the 2_0 image.
    gear_->SetGear(6, 2, true, false);
    EXPECT_EQ(tabs_[6]->gearLevel, 2);
    EXPECT_EQ(sent_, (std::vector<Sent>{{windows_[6], P::kGearSet, App::GearRateLParam(2, 5)}}));
    EXPECT_NE(ButtonImage().find("MAIN_BTN_GEAR_2_0.png' source='0,0,95,28"), std::string::npos)
        << ButtonImage();

    sent_.clear();
    gear_->SetGear(6, 5, false, false);  // off: a reset, the off look
    EXPECT_EQ(sent_, (std::vector<Sent>{{windows_[6], P::kGearReset, 0}}));
    EXPECT_NE(ButtonImage().find("MAIN_BTN_GEAR_8_5.png' source='0,56,95,84"), std::string::npos);

    sent_.clear();
    // With the fourth argument true and tab 7 not current, nothing is sent and the button keeps
    // tab 6's 8_5 look. Only the record changes.
    gear_->SetGear(7, 4, true, true);  // quiet, not current: stored only
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(tabs_[7]->gearLevel, 4);
    EXPECT_NE(ButtonImage().find("8_5"), std::string::npos);

    // Tab 42 has no record, so the call is ignored and GetGear returns nothing for it.
    gear_->SetGear(42, 3, true, false);  // no record
    EXPECT_TRUE(sent_.empty());
    EXPECT_FALSE(gear_->GetGear(42));

    // At level 0 the on/off control follows the on flag.
    auto& onOff = frame_->RequireControl("displayGearBtn");
    gear_->SetGear(6, 0, false, false);
    EXPECT_FALSE(onOff.IsEnabled());
    gear_->SetGear(6, 0, true, false);
    EXPECT_TRUE(onOff.IsEnabled());
}

// In both messages, wParam is the target tab and lParam is the source tab. INHERIT copies the
// level only, while APPLY also sends the source's rate (level 3, that is 3.0) to the target's
// window. A source of -1, or one like 99 with no record, leaves tab 8 at 0.
TEST_F(TabGearTest, GearMessagesCopyTheSourceTabsStateAppliedOrStored) {
    gear_->SetGear(6, 3, true, false);
    sent_.clear();
    // 1261: the other tab of the same process runs at it already.
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_GEAR_INHERIT, 7, 6);
    EXPECT_EQ(tabs_[7]->gearLevel, 3);
    EXPECT_TRUE(sent_.empty());
    // 1260: applied to the tab's own window.
    tabs_[7]->gearLevel = 0;
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_GEAR_APPLY, 7, 6);
    EXPECT_EQ(tabs_[7]->gearLevel, 3);
    EXPECT_EQ(sent_, (std::vector<Sent>{{windows_[7], P::kGearSet, App::GearRateLParam(3, 0)}}));
    // A source of -1 or without record changes nothing.
    sent_.clear();
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_GEAR_INHERIT, 8, -1);
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_GEAR_APPLY, 8, 99);
    EXPECT_EQ(tabs_[8]->gearLevel, 0);
    EXPECT_TRUE(sent_.empty());
}

// Activating the on/off control flips gearOn of the current tab 6 and keeps level 4. It sends a
// reset when turning off, and then level 4's rate of 5.0 when turning back on.
TEST_F(TabGearTest, OnOffControlTogglesTheCurrentTabAtItsLevel) {
    gear_->SetGear(6, 4, true, false);
    sent_.clear();
    frame_->RequireControl("displayGearBtn").Activate();
    EXPECT_FALSE(tabs_[6]->gearOn);
    EXPECT_EQ(tabs_[6]->gearLevel, 4);
    frame_->RequireControl("displayGearBtn").Activate();
    EXPECT_TRUE(tabs_[6]->gearOn);
    EXPECT_EQ(sent_, (std::vector<Sent>{{windows_[6], P::kGearReset, 0},
                                        {windows_[6], P::kGearSet, App::GearRateLParam(5, 0)}}));
}

// Tab 7 is made current and set quietly to level 1. The pop-up must open for tab 7, with btnGear's
// tag holding 7. Activating container item 4 stores level 4 for tab 7.
TEST_F(TabGearTest, GearButtonOpensThePopupForTheCurrentTab) {
    current_ = 7;
    gear_->SetGear(7, 1, true, true);
    frame_->RequireControl("btnGear").Activate();
    ASSERT_TRUE(RunUntil([] { return Testing::FindVisibleWindow("POP_GEAR") != nullptr; }));
    auto* pop = dynamic_cast<Dialog::CPopGear*>(Testing::FindVisibleWindow("POP_GEAR"));
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->GetTabId(), 7);
    EXPECT_EQ(frame_->RequireControl("btnGear").GetTag(), 7u);
    ASSERT_NE(pop->GetCheckMark(), nullptr);
    EXPECT_EQ(pop->GetCheckMark()->GetFloatPos(), (UI::Rect{17, 40, 32, 52}));
    pop->RequireControl<UI::Container>("container").GetItemAt(4)->Activate();
    RunFor(100);
    EXPECT_EQ(tabs_[7]->gearLevel, 4);
    EXPECT_EQ(sent_.size(), 2u);  // on the choice and when the pop-up ended
}

}  // namespace
