// The message boxes, prompts and small windows, driven as a user would: a
// timeout clicks a button or presses Enter in the open window.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/c_about_dlg.h"
#include "dialogs/c_exit_prompt_dlg.h"
#include "dialogs/c_fullscreen_prompt.h"
#include "dialogs/c_pop_tab_menu.h"
#include "dialogs/c_prompt_dlg.h"
#include "dialogs/c_status_text_dlg.h"
#include "dialogs/dialog_hooks.h"
#include "dialogs/my_message_box.h"
#include "tests/dialogs/dialog_driving.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "ui/container.h"
#include "ui/option.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"

using namespace Lumoba;
using Testing::Click;
using Testing::FindVisibleWindow;
using Testing::PressEnter;
using Testing::RunFor;
using Testing::WhenShown;

namespace {

class DialogsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }
};

struct BoxCase {
    const char* label;
    int type;
    std::function<void(UI::WindowImplBase&)> act;
    int expected;
};

TEST_F(DialogsTest, MessageBoxResults) {
    const std::vector<BoxCase> cases = {
        {"ok on single-OK page", 0, [](auto& w) { Click(w, "okBtn"); }, 0},
        {"okBtn2 on OK/Cancel page", 1, [](auto& w) { Click(w, "okBtn2"); }, 0},
        {"cancel", 1, [](auto& w) { Click(w, "cancelBtn"); }, 1},
        {"enter on okBtn", 1,
         [](auto& w) {
             w.FindControl("okBtn2")->SetFocus();
             PressEnter(w);
         },
         0},
        {"enter on cancelBtn", 1,
         [](auto& w) {
             // The visible Cancel of the OK/Cancel page.
             auto& page = *static_cast<UI::Container*>(
                 w.template RequireControl<UI::TabLayout>("switch").GetItemAt(1));
             page.GetItemAt(1)->SetFocus();
             PressEnter(w);
         },
         1},
        {"own close keeps result", 1, [](auto& w) { Click(w, "closeBtn"); }, 42},
        {"notice page", 2, [](auto& w) { Click(w, "okBtn"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        int result = 42;
        WhenShown("MyMessageBox", c.act);
        Dialog::MyMessageBox box(nullptr, c.type, "<c #666666>测试</c>", &result, 1);
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(DialogsTest, MessageBoxShowsMarkupTextAndPage) {
    int result = -1;
    std::string shownText;
    int page = -1;
    WhenShown("MyMessageBox", [&](UI::WindowImplBase& w) {
        shownText = w.FindControl("text")->GetText();
        page = w.FindControl<UI::TabLayout>("switch")->GetCurSel();
        Click(w, "okBtn2");
    });
    Dialog::MyMessageBox box(nullptr, 1, "<c #666666>A<n>B</c>", &result, 0);
    EXPECT_EQ(shownText, "<c #666666>A<n>B</c>");
    EXPECT_EQ(page, 1);
}

TEST_F(DialogsTest, PromptAnswers) {
    for (auto [button, expected] : {std::pair{"okBtn", 1}, std::pair{"cancelBtn", 2}}) {
        int result = -1;
        WhenShown("DeleteAccount",
                  [button = std::string(button)](UI::WindowImplBase& w) { Click(w, button); });
        Dialog::CPromptDlg dlg("<c #666666>清理内存</c>", &result, true);
        EXPECT_EQ(result, expected) << button;
    }
}

TEST_F(DialogsTest, ExitPromptOptionWritesPopConfirm) {
    std::vector<bool> writes;
    Dialog::Hooks().setPopConfirm = [&](bool v) { writes.push_back(v); };
    int result = -1;
    WhenShown("DeleteAccount", [](UI::WindowImplBase& w) {
        auto* option = w.FindControl<UI::Option>("noPromptOption");
        option->Activate();  // tick
        option->Activate();  // untick
        Click(w, "cancelBtn");
    });
    Dialog::CExitPromptDlg dlg(&result);
    Dialog::Hooks().setPopConfirm = nullptr;
    EXPECT_EQ(result, 2);
    EXPECT_EQ(writes, (std::vector<bool>{false, true}));
}

TEST_F(DialogsTest, StatusBarTextAndProgress) {
    GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(parent), 800, 600);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(parent), fixed);
    gtk_widget_show_all(parent);
    auto& bar = Dialog::CStatusTextDlg::Instance();
    bar.CreateFor(GTK_WINDOW(parent), GTK_FIXED(fixed));
    EXPECT_FALSE(bar.IsWindowVisible());
    // An area of the parent window, at the bottom left of the given rectangle.
    bar.Reposition({100, 50, 700, 550}, false);
    EXPECT_EQ(bar.GetWindowRect(), (UI::Rect{106, 550 - 7 - 24, 106 + 460, 550 - 7}));
    bar.Reposition({0, 0, 800, 600}, true);
    EXPECT_EQ(bar.GetWindowRect(), (UI::Rect{1, 600 - 2 - 24, 1 + 460, 600 - 2}));
    bar.Reposition({0, 0, 200, 600}, false);
    EXPECT_EQ(bar.GetWindowRect().Width(), 194);

    bar.SetStatusText("https://example.com/");
    RunFor(50);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(gtk_widget_get_parent(bar.GetSurface()), fixed);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(bar.GetGtkWindow())));
    EXPECT_EQ(bar.FindControl("statusText")->GetText(), "https://example.com/");
    for (const char* hidden : {"javascript:void(0)", ""}) {
        bar.SetStatusText("https://example.com/");
        bar.SetStatusText(hidden);
        EXPECT_FALSE(bar.IsWindowVisible()) << hidden;
    }

    UI::Control* area = bar.FindControl("progressArea");
    bar.SetProgress(50, 200);
    EXPECT_EQ(bar.FindControl<UI::Progress>("progress")->GetValue(), 25);
    EXPECT_EQ(bar.FindControl("percent")->GetText(), "25%");
    EXPECT_TRUE(area->IsOwnVisible());
    bar.SetProgress(5, 0);  // no maximum: ignored, no division by zero
    EXPECT_EQ(bar.FindControl<UI::Progress>("progress")->GetValue(), 25);
    bar.SetProgress(-1, 100);
    RunFor(2500);
    EXPECT_TRUE(area->IsOwnVisible());
    EXPECT_TRUE(bar.IsWindowVisible());  // the progress alone keeps the bar shown
    RunFor(900);
    EXPECT_FALSE(area->IsOwnVisible());
    EXPECT_FALSE(bar.IsWindowVisible());

    // A new load before the end's delay keeps its progress; HideProgress is at once.
    bar.SetProgress(100, 100);
    bar.SetProgress(-1, 100);
    bar.SetProgress(10, 100);
    RunFor(3200);
    EXPECT_TRUE(area->IsOwnVisible());
    bar.HideProgress();
    EXPECT_FALSE(area->IsOwnVisible());
    EXPECT_FALSE(bar.IsWindowVisible());

    // The bar ends with the window it lives in.
    gtk_widget_destroy(parent);
    EXPECT_FALSE(bar.IsCreated());
}

TEST_F(DialogsTest, TabMenuEntriesByTabId) {
    struct Case {
        int id;
        bool hasOpenSmall, hasCloseTab, hasLock;
        int height;
    };
    for (const Case& c : {Case{0, false, false, false, 206 - 99},
                          Case{3, false, true, true, 206 - 33}, Case{7, true, true, true, 206}}) {
        UI::Control tab;
        tab.SetTag(static_cast<std::uintptr_t>(c.id));
        auto* menu = Dialog::CPopTabMenu::Open(nullptr, {10, 10}, &tab, {});
        EXPECT_EQ(menu->FindControl("openSmall") != nullptr, c.hasOpenSmall) << c.id;
        EXPECT_EQ(menu->FindControl("closeTab") != nullptr, c.hasCloseTab) << c.id;
        EXPECT_EQ(menu->FindControl("tabLock") != nullptr, c.hasLock) << c.id;
        EXPECT_EQ(menu->GetMenuHeight(), c.height) << c.id;
        // The window on the screen has that height, without a blank tail.
        const auto shown = Testing::ShownWindowSize(*menu, {168, c.height});
        ASSERT_TRUE(shown.has_value()) << c.id;
        EXPECT_EQ(shown->cx, 168) << c.id;
        EXPECT_EQ(shown->cy, c.height) << c.id;
        menu->Close();
        RunFor(50);
    }
}

TEST_F(DialogsTest, TabMenuCloseTabOnlyForOrdinaryTabs) {
    for (auto [id, closes] : {std::pair{3, false}, std::pair{7, true}}) {
        int closed = -1;
        bool locked = false;
        UI::Control tab;
        tab.SetTag(static_cast<std::uintptr_t>(id));
        Dialog::TabMenuActions actions;
        actions.closeTab = [&](int t) { closed = t; };
        actions.isLocked = [&](int) { return locked; };
        auto* menu = Dialog::CPopTabMenu::Open(nullptr, {10, 10}, &tab, actions);
        menu->FindControl("closeTab")->Activate();
        RunFor(50);  // the menu closes and deletes itself
        EXPECT_EQ(closed, closes ? id : -1);
    }
}

TEST_F(DialogsTest, TabMenuOfLockedTabOffersUnlock) {
    UI::Control tab;
    tab.SetTag(9);
    Dialog::TabMenuActions actions;
    actions.isLocked = [](int) { return true; };
    auto* menu = Dialog::CPopTabMenu::Open(nullptr, {10, 10}, &tab, actions);
    EXPECT_EQ(menu->FindControl("tabLock")->GetText(), "         解锁当前标签");
    menu->Close();
    RunFor(50);
}

// Shown while the player works in the page, the hint never gets the focus; it
// still goes after its three seconds.
TEST_F(DialogsTest, FullScreenHintHidesAfterItsTimeWithoutTheFocus) {
    auto& hint = Dialog::CFullscreenPrompt::Instance();
    hint.ShowPrompt();
    ASSERT_TRUE(Testing::ShownWindowSize(hint, hint.GetInitialSize()).has_value());
    EXPECT_FALSE(gtk_window_is_active(hint.GetGtkWindow()));
    RunFor(1000);  // a fixed wait: the hint is not gone at once
    EXPECT_TRUE(hint.IsWindowVisible());
    EXPECT_TRUE(Testing::RunUntil([&] { return !hint.IsWindowVisible(); }, 15000));
}

TEST_F(DialogsTest, AboutKeepsFirstVersion) {
    auto& about = Dialog::CAboutDlg::GetOrCreate("v2.0.1");
    EXPECT_EQ(&Dialog::CAboutDlg::GetOrCreate("v1.02.03"), &about);
    const std::string text = about.FindControl("text")->GetText();
    EXPECT_EQ(text.rfind("<c #666666>当前版本：v2.0.1 <n>", 0), 0u) << text;
}

}  // namespace
