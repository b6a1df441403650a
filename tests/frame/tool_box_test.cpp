// The tool button on a real display, driven with the pointer (xdotool): the
// pop-up opens under it, its check boxes pin tools on the shortcut strip, which
// grows in place and whose buttons run their tools, and every row runs its tool.
// LUMOBA_TOOL_SHOTS=<folder> keeps a screenshot of the pop-up with two tools
// pinned (tool_popup.png).
#include "frame/tool_box.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/c_pop_tool_bar.h"
#include "dialogs/tool_table.h"
#include "frame/main_frame.h"
#include "stores/setting_property_tree_mgr.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/list.h"
#include "ui/option.h"

using namespace Lumoba;
using Testing::RunFor;
using Testing::RunUntil;

namespace {

void Xdo(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

// True once `w` is mapped where and as large as it asked to be, as the display
// server has it (a round trip), so that the pointer finds its controls.
bool Placed(UI::WindowImplBase& w) {
    GtkWidget* widget = GTK_WIDGET(w.GetGtkWindow());
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_mapped(widget)) return false;
    const UI::Rect r = w.GetWindowRect();
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    return x == r.left && y == r.top && gdk_window_get_width(window) == r.Width() &&
           gdk_window_get_height(window) == r.Height();
}

// Clicks the middle of `c`, a control of `w`, with the pointer, once `w` is placed.
void ClickOn(UI::WindowImplBase& w, const UI::Control& c) {
    ASSERT_TRUE(RunUntil([&] { return Placed(w); })) << w.GetWindowClassName();
    const UI::Rect win = w.GetWindowRect();
    const UI::Rect r = c.GetPos();
    Xdo("mousemove " + std::to_string(win.left + (r.left + r.right) / 2) + " " +
        std::to_string(win.top + (r.top + r.bottom) / 2) + " click 1");
}

class ToolBoxTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-toolbox-test").string();
        ASSERT_FALSE(root.empty());
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override {
        std::filesystem::remove(Utils::SettingsFilePath());
        frame_ = std::make_unique<Frame::CMainFrame>();
        frame_->Create(nullptr, "LumobaBox");
        g_object_ref(frame_->GetGtkWindow());
        frame_->MoveWindow(40, 30, 1120, 720);
        frame_->ShowWindow();
        ASSERT_TRUE(RunUntil([&] { return Placed(*frame_); }));
        // Every tool records that it ran.
        for (std::size_t i = 0; i < Frame::kToolbarShortcutNames.size(); ++i) {
            const std::string name(Frame::kToolbarShortcutNames[i]);
            frame_->SetShortcutAction(static_cast<Frame::ToolbarShortcut>(i),
                                      [this, name] { ran_.push_back(name); });
        }
        tools_ = std::make_unique<Frame::ToolBox>(*frame_);
        tools_->Install();
        button_ = &frame_->RequireControl<UI::Option>("optionTool");
    }

    void TearDown() override {
        tools_.reset();
        frame_.reset();
    }

    Dialog::CPopToolBar* OpenByPointer() {
        ClickOn(*frame_, *button_);
        if (!RunUntil([&] {
                return tools_->Popup() && tools_->Popup()->IsReady() && Placed(*tools_->Popup());
            }))
            return nullptr;
        return tools_->Popup();
    }

    UI::Control& Control(const char* name) { return frame_->RequireControl(name); }

    std::unique_ptr<Frame::CMainFrame> frame_;
    std::unique_ptr<Frame::ToolBox> tools_;
    UI::Option* button_ = nullptr;
    std::vector<std::string> ran_;
};

TEST_F(ToolBoxTest, PinnedToolsWidenTheStripInPlaceAndRunFromIt) {
    const int leftSideRight = Control("leftSideLayout").GetPos().right;
    const UI::Rect toolButton = button_->GetPos();

    Dialog::CPopToolBar* pop = OpenByPointer();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(button_->IsSelected());
    const UI::Rect win = frame_->GetWindowRect();
    EXPECT_EQ(pop->GetWindowRect().right, win.left + toolButton.right);
    EXPECT_EQ(pop->GetWindowRect().top, win.top + toolButton.bottom + 2);

    // Pin 身份证 (19 wide) and 全屏 (17 wide) with their check boxes.
    ClickOn(*pop, *pop->CheckBoxOf(1));
    ClickOn(*pop, *pop->CheckBoxOf(2));
    ASSERT_TRUE(RunUntil([&] { return tools_->Pins().Mask() == 0b110u; }));
    // The strip is laid out anew.
    RunUntil([&] { return Control("layoutShortIcon").GetPos().Width() == 168; });
    EXPECT_EQ(Control("layoutShortIcon").GetFixedWidth(), 128 + (2 + 19) + (2 + 17));
    EXPECT_EQ(Control("layoutShortIcon").GetPos().Width(), 168);
    EXPECT_EQ(Control("layoutShortCut").GetFixedWidth(), 160 + 40);
    // The strip grows to the left; the tool button stays, the left side gives way.
    EXPECT_EQ(button_->GetPos(), toolButton);
    EXPECT_EQ(Control("leftSideLayout").GetPos().right, leftSideRight - 40);
    UI::Button* idCard = tools_->Pins().PinnedButton(1);
    UI::Button* fullScreen = tools_->Pins().PinnedButton(2);
    ASSERT_TRUE(idCard && fullScreen);
    EXPECT_EQ(idCard->GetPos().Width(), 19);
    EXPECT_EQ(fullScreen->GetPos().Width(), 17);
    EXPECT_GE(idCard->GetPos().left, Control("shortCuts").GetPos().right);
    EXPECT_LE(fullScreen->GetPos().right, Control("layoutShortIcon").GetPos().right);
    // Pinning ran nothing and left the pop-up open.
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(tools_->Popup(), pop);
    if (const char* dir = std::getenv("LUMOBA_TOOL_SHOTS")) {
        RunFor(300);  // only for the picture: the pop-up has painted
        std::system(("import -window root '" + std::string(dir) + "/tool_popup.png'").c_str());
    }

    // The tool button closes it again.
    ClickOn(*frame_, *button_);
    ASSERT_TRUE(RunUntil([&] { return tools_->Popup() == nullptr; }));
    EXPECT_TRUE(RunUntil([&] { return !button_->IsSelected(); }));

    ClickOn(*frame_, *idCard);
    ClickOn(*frame_, *fullScreen);
    EXPECT_TRUE(RunUntil([&] { return ran_.size() == 2; }));
    EXPECT_EQ(ran_, (std::vector<std::string>{"身份证", "全屏"}));

    // Unpinning restores the toolbar. The reopening click waits out the program's
    // 400 ms in which a click on the button after the pop-up's end closes it.
    RunFor(400);
    pop = OpenByPointer();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->CheckBoxOf(1)->IsSelected());
    EXPECT_TRUE(pop->CheckBoxOf(2)->IsSelected());
    EXPECT_FALSE(pop->CheckBoxOf(0)->IsSelected());
    ClickOn(*pop, *pop->CheckBoxOf(2));
    ClickOn(*pop, *pop->CheckBoxOf(1));
    ASSERT_TRUE(RunUntil([&] { return tools_->Pins().Mask() == 0; }));
    // The strip is laid out anew.
    RunUntil([&] { return Control("leftSideLayout").GetPos().right == leftSideRight; });
    EXPECT_EQ(Control("layoutShortIcon").GetFixedWidth(), 128);
    EXPECT_EQ(Control("layoutShortCut").GetFixedWidth(), 160);
    EXPECT_EQ(Control("leftSideLayout").GetPos().right, leftSideRight);
    EXPECT_EQ(dynamic_cast<UI::Container&>(Control("layoutShortIcon")).GetCount(), 1);
}

TEST_F(ToolBoxTest, TheClickThatTookTheFocusFromThePopupDoesNotReopenIt) {
    Dialog::CPopToolBar* pop = OpenByPointer();
    ASSERT_NE(pop, nullptr);
    // With a window manager the press on the tool button takes the focus from
    // the pop-up, which ends before the button's click arrives.
    const UI::Rect win = frame_->GetWindowRect();
    const UI::Rect b = button_->GetPos();
    Xdo("mousemove --sync " + std::to_string(win.left + (b.left + b.right) / 2) + " " +
        std::to_string(win.top + (b.top + b.bottom) / 2));
    pop->OnKillFocus();
    ASSERT_TRUE(RunUntil([&] { return tools_->Popup() == nullptr; }));
    EXPECT_FALSE(button_->IsSelected());
    Xdo("click 1");
    // Proves that the click opens nothing.
    RunFor(200);
    EXPECT_EQ(tools_->Popup(), nullptr);
    EXPECT_FALSE(button_->IsSelected());
    // The next click, once the program's 400 ms for the focus-taking click are over,
    // opens it again.
    RunFor(400);
    EXPECT_NE(OpenByPointer(), nullptr);
    EXPECT_TRUE(button_->IsSelected());
}

TEST_F(ToolBoxTest, EveryRowRunsItsToolAndClosesThePopup) {
    for (int i = 0; i < Dialog::kToolCount; ++i) {
        Dialog::CPopToolBar* pop = OpenByPointer();
        ASSERT_NE(pop, nullptr) << i;
        // The row's name, right of its icon.
        auto* row = dynamic_cast<UI::Container*>(pop->MainList()->GetItemAt(i));
        ASSERT_NE(row, nullptr);
        auto* line = dynamic_cast<UI::Container*>(row->GetItemAt(0));
        ASSERT_NE(line, nullptr);
        ClickOn(*pop, *line->GetItemAt(2));
        ASSERT_TRUE(RunUntil([&] { return ran_.size() == static_cast<std::size_t>(i) + 1; })) << i;
        EXPECT_EQ(ran_.back(), Dialog::kTools[static_cast<std::size_t>(i)].name);
        EXPECT_TRUE(RunUntil([&] { return tools_->Popup() == nullptr; })) << i;
        EXPECT_FALSE(button_->IsSelected()) << i;
    }
    EXPECT_EQ(tools_->Pins().Mask(), 0u);
}

}  // namespace
