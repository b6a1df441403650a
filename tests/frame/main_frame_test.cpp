// The main window on a real display: the close rule and its prompt, full screen,
// the boss key pressed with xdotool, its message tables reached through the bus
// from another thread, toolbar shortcuts and the maximised look.
#include "frame/main_frame.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/c_about_dlg.h"
#include "dialogs/c_status_text_dlg.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/credential_cipher.h"
#include "stores/desktop_table.h"
#include "stores/settings_table.h"
#include "stores/users_property_tree_mgr.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "tests/support/xdg_folders.h"
#include "ui/container.h"
#include "ui/edit.h"
#include "ui/tab_layout.h"

using namespace Lumoba;
using Frame::CMainFrame;

using Testing::FindVisibleWindow;
using Testing::FromOtherThread;
using Testing::RunFor;
using Testing::RunUntil;

namespace {

namespace fs = std::filesystem;

// Once a window of that class shows, activates its control `name` (from a timer,
// so it also works while a modal loop runs).
// The answer is shared with the timer, which may outlive a failed test.
std::shared_ptr<bool> ClickWhenShown(const std::string& className, const std::string& name) {
    struct Job {
        std::string cls, name;
        std::shared_ptr<bool> clicked;
        gint64 giveUpAt = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    };
    auto clicked = std::make_shared<bool>(false);
    g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            if (auto* w = FindVisibleWindow(job->cls)) {
                if (auto* c = w->FindControl(job->name)) c->Activate();
                *job->clicked = true;
            } else if (g_get_monotonic_time() < job->giveUpAt) {
                return G_SOURCE_CONTINUE;
            }
            delete job;
            return G_SOURCE_REMOVE;
        },
        new Job{className, name, clicked});
    return clicked;
}

class MainFrameTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-frame-test").string();
        ASSERT_FALSE(root.empty());
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override { fs::remove(Utils::SettingsFilePath()); }

    // Makes and shows the frame; settings.xml holds `settingsXml` first when given.
    void Open(const std::string& settingsXml = {}) {
        if (!settingsXml.empty()) std::ofstream(Utils::SettingsFilePath()) << settingsXml;
        Frame::MainFrameHooks hooks;
        hooks.onFinal = [this] { finalCalls_++; };
        hooks.setTabsMuted = [this](bool muted) { tabsMuted_ = muted ? 1 : 0; };
        hooks.postToTabs = [this](Platform::UINT message) { posted_.push_back(message); };
        frame_ = std::make_unique<CMainFrame>(std::move(hooks));
        frame_->Create(nullptr, "LumobaBox");
        // The process-wide small windows (About, status bar, full-screen notice)
        // keep the first frame as their owner; a test process makes many frames,
        // so their windows are kept as objects for the rest of the run.
        g_object_ref(frame_->GetGtkWindow());
        frame_->CenterWindow();
        frame_->ShowWindow();
        ASSERT_TRUE(
            RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(frame_->GetGtkWindow())); }));
        RunFor(100);
    }

    void TearDown() override { frame_.reset(); }

    std::unique_ptr<CMainFrame> frame_;
    int finalCalls_ = 0;
    int tabsMuted_ = -1;
    std::vector<Platform::UINT> posted_;
};

// ---- close rule -------------------------------------------------------------------

enum class CloseBy { Button, TitleBar, AltF4, BusMessage };

struct CloseCase {
    const char* label;
    bool popConfirm;
    const char* answer;  // the exit prompt's button, or nullptr when none must show
    CloseBy by;
    bool closes;
};

class CloseRuleTest : public MainFrameTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseRuleTest, PassesThePrompt) {
    const CloseCase& c = GetParam();
    Open();
    Utils::PutSetting("bPopConfirm", c.popConfirm);
    const auto clicked =
        c.answer ? ClickWhenShown("DeleteAccount", c.answer) : std::make_shared<bool>(false);
    switch (c.by) {
        case CloseBy::Button:
            frame_->FindControl("btnClose")->Activate();
            break;
        case CloseBy::TitleBar:
            gtk_window_close(frame_->GetGtkWindow());
            break;
        case CloseBy::AltF4: {
            // Delivered as GTK delivers a key press to the window.
            GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
            ev->key.window =
                GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(frame_->GetGtkWindow()))));
            ev->key.keyval = GDK_KEY_F4;
            ev->key.state = GDK_MOD1_MASK;
            gtk_widget_event(GTK_WIDGET(frame_->GetGtkWindow()), ev);
            gdk_event_free(ev);
            break;
        }
        case CloseBy::BusMessage: {
            const auto hwnd = frame_->GetHwnd();
            FromOtherThread(
                [hwnd] { return Platform::SendMessage(hwnd, Platform::WM_CLOSE, 0, 0); });
            break;
        }
    }
    // A frame that stays open is watched for 1.5 s: long enough to see that
    // nothing closes it.
    RunUntil([&] { return finalCalls_ > 0; }, c.closes ? 30000 : 1500);
    EXPECT_EQ(*clicked, c.answer != nullptr);
    EXPECT_EQ(finalCalls_, c.closes ? 1 : 0);
    EXPECT_EQ(frame_->IsCreated(), !c.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, CloseRuleTest,
    ::testing::Values(
        CloseCase{"NoPromptButton", false, nullptr, CloseBy::Button, true},
        CloseCase{"NoPromptTitleBar", false, nullptr, CloseBy::TitleBar, true},
        CloseCase{"PromptCancelKeepsWindow", true, "cancelBtn", CloseBy::Button, false},
        CloseCase{"PromptOkCloses", true, "okBtn", CloseBy::Button, true},
        CloseCase{"AltF4Prompted", true, "cancelBtn", CloseBy::AltF4, false},
        CloseCase{"AltF4Closes", true, "okBtn", CloseBy::AltF4, true},
        CloseCase{"TitleBarPrompted", true, "cancelBtn", CloseBy::TitleBar, false},
        CloseCase{"BusCloseCancelled", true, "cancelBtn", CloseBy::BusMessage, false}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- full screen -------------------------------------------------------------------

TEST_F(MainFrameTest, FullScreenCoversTheScreenAndRestoresTheRectangle) {
    Open();
    frame_->MoveWindow(37, 41, 1000, 640);
    ASSERT_TRUE(RunUntil([&] { return frame_->GetWindowRect() == UI::Rect{37, 41, 1037, 681}; }));
    const UI::Rect before = frame_->GetWindowRect();
    const auto hwnd = frame_->GetHwnd();

    // F11 as a tab process sends it.
    EXPECT_EQ(FromOtherThread([hwnd] {
                  return Platform::SendMessage(hwnd, Protocol::WM_LUMOBA_KEY_COMMAND, 122, 0);
              }),
              0);
    EXPECT_TRUE(frame_->IsFullScreen());
    EXPECT_FALSE(frame_->FindControl("header")->IsVisible());
    GdkRectangle screen{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
    const UI::Rect covering{-4, -4, screen.width + 2, screen.height + 2};
    EXPECT_TRUE(RunUntil([&] { return frame_->GetWindowRect() == covering; }));
    EXPECT_EQ(frame_->GetSizeBox(), (UI::Rect{0, 0, 0, 0}));

    // Esc leaves it and brings back exactly the old rectangle.
    EXPECT_EQ(FromOtherThread([hwnd] {
                  return Platform::SendMessage(hwnd, Protocol::WM_LUMOBA_KEY_COMMAND, 27, 0);
              }),
              0);
    EXPECT_FALSE(frame_->IsFullScreen());
    EXPECT_TRUE(frame_->FindControl("header")->IsVisible());
    EXPECT_TRUE(RunUntil([&] { return frame_->GetWindowRect() == before; }));
    EXPECT_EQ(frame_->GetWindowRect(), before);
    EXPECT_EQ(frame_->GetSizeBox(), (UI::Rect{5, 5, 5, 5}));

    // Esc outside full screen belongs to the page.
    EXPECT_EQ(frame_->HandleKeyCommand(27, 0), 1);
}

// ---- boss key ---------------------------------------------------------------------

TEST_F(MainFrameTest, BossKeyPressedTwiceHidesThenShows) {
    // Ctrl (2) + Alt (1) with the key 'B'.
    const int bossKey = (3 << 16) | 'B';
    Open("<?xml version=\"1.0\" encoding=\"utf-8\"?><user><settings><int><bossKey>" +
         std::to_string(bossKey) + "</bossKey></int></settings></user>");
    ASSERT_TRUE(frame_->IsBossKeyRegistered());
    auto press = [] {
        GError* error = nullptr;
        const char* argv[] = {"xdotool", "key", "ctrl+alt+b", nullptr};
        ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, &error))
            << (error ? error->message : "");
    };
    press();
    EXPECT_TRUE(RunUntil([&] { return !frame_->IsWindowVisible(); }));
    EXPECT_FALSE(frame_->IsBossVisible());
    press();
    EXPECT_TRUE(RunUntil([&] { return frame_->IsWindowVisible(); }));
    EXPECT_TRUE(frame_->IsBossVisible());
}

// ---- messages through the bus ----------------------------------------------------------

TEST_F(MainFrameTest, WindowMessagesFromAnotherThread) {
    Open();
    const auto hwnd = frame_->GetHwnd();
    ASSERT_NE(hwnd, 0u);
    struct Case {
        Platform::UINT msg;
        Platform::WPARAM wParam;
        Platform::LRESULT expected;
    };
    const Case cases[] = {
        {Protocol::WM_LUMOBA_IS_CURRENT_TAB, 0, 1},  // the home tab is current
        {Protocol::WM_LUMOBA_IS_CURRENT_TAB, 7, 0},
        {Protocol::WM_LUMOBA_ACCOUNT_COMMAND, 1048, 0},
        {Protocol::WM_LUMOBA_ACCOUNT_COMMAND, 1049, 1},
        {Protocol::WM_LUMOBA_KEY_COMMAND, 65, 1},  // command 3: not handled, the page keeps the key
        {Protocol::WM_LUMOBA_NOP, 0, 0},
        {0x0700, 0, 0},  // unknown message
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromOtherThread([&] {
                      Platform::LPARAM lParam = c.msg == Protocol::WM_LUMOBA_KEY_COMMAND ? 3 : 0;
                      return Platform::SendMessage(hwnd, c.msg, c.wParam, lParam);
                  }),
                  c.expected)
            << c.msg << " " << c.wParam;
    }
}

TEST_F(MainFrameTest, FlushWritesTheFileBeforeTheSenderContinues) {
    Open();
    Utils::PutSetting("bPopConfirm", true);
    const auto hwnd = frame_->GetHwnd();
    std::string seen;
    EXPECT_EQ(FromOtherThread([&] {
                  const auto r =
                      Platform::SendMessage(hwnd, Protocol::WM_LUMOBA_FLUSH_SETTINGS, 0, 0);
                  std::ifstream in(Utils::SettingsFilePath());
                  std::stringstream text;
                  text << in.rdbuf();
                  seen = text.str();
                  return r;
              }),
              1);  // written
    EXPECT_NE(seen.find("<bPopConfirm>true</bPopConfirm>"), std::string::npos) << seen;
}

TEST_F(MainFrameTest, FlushThatCannotWriteAnswersZero) {
    Open();
    // A folder where the file belongs: the file cannot replace it.
    const fs::path path = Utils::SettingsFilePath();
    fs::remove(path);
    fs::create_directories(path / "occupied");
    Utils::PutSetting("bPopConfirm", true);
    const auto hwnd = frame_->GetHwnd();
    EXPECT_EQ(FromOtherThread([&] {
                  return Platform::SendMessage(hwnd, Protocol::WM_LUMOBA_FLUSH_SETTINGS, 0, 0);
              }),
              0);
    fs::remove_all(path);
    // The live settings are kept: the next flush writes them.
    EXPECT_EQ(FromOtherThread([&] {
                  return Platform::SendMessage(hwnd, Protocol::WM_LUMOBA_FLUSH_SETTINGS, 0, 0);
              }),
              1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<bPopConfirm>true</bPopConfirm>"), std::string::npos);
}

TEST_F(MainFrameTest, AboutBoxShowsTheVersionItWasCreatedWith) {
    Open();
    const auto hwnd = frame_->GetHwnd();
    EXPECT_EQ(FromOtherThread([hwnd] {
                  return Platform::SendMessage(hwnd, Protocol::WM_LUMOBA_SHOW_ABOUT, 0, 0);
              }),
              0);
    ASSERT_TRUE(RunUntil([] { return FindVisibleWindow("CMainDlgAbout") != nullptr; }));
    EXPECT_EQ(Dialog::CAboutDlg::Existing()->GetVersion(), frame_->GetAboutVersion());
    EXPECT_FALSE(frame_->GetAboutVersion().empty());
    Dialog::CAboutDlg::Existing()->ShowWindow(false);
}

TEST_F(MainFrameTest, PageCommands) {
    Open();
    const auto hwnd = frame_->GetHwnd();
    struct Case {
        Platform::WPARAM code;
        std::string payload;
        Platform::LRESULT expected;
    };
    const Case cases[] = {
        {Protocol::CD_IS_LOGGED_IN, "", 0},
        {Protocol::CD_NEW_TAB_ID, "", 1},  // no tab strip to make the button in
        {1099, "whatever", 0},             // unknown code
        {1023, "x", 0},
        {Protocol::CD_LOCAL_DB_SYNC, "{not json", 0},
        {Protocol::CD_SAVE_SETTING, "[1,2", 0},
        {Protocol::CD_LOGIN_SUCCESS, "not json", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            FromOtherThread([&] { return Platform::SendCopyData(hwnd, c.code, 0, c.payload); }),
            c.expected)
            << c.code;
    }
    EXPECT_FALSE(frame_->IsLoggedIn());  // a sign-in that is not JSON signs nobody in
    // A record that claims bytes it does not carry is dropped.
    Platform::COPYDATASTRUCT bad;
    bad.cbData = 10;
    bad.lpData = nullptr;
    EXPECT_EQ(frame_->HandleCustomMessage(Platform::WM_COPYDATA, Protocol::CD_LOGIN_ERROR,
                                          reinterpret_cast<Platform::LPARAM>(&bad)),
              0);

    // Sign-in and sign-out switch the title bar's prompt.
    EXPECT_EQ(FromOtherThread([&] {
                  return Platform::SendCopyData(hwnd, Protocol::CD_LOGIN_SUCCESS, 0,
                                                R"({"userId":42,"userName":"u"})");
              }),
              0);
    EXPECT_TRUE(frame_->IsLoggedIn());
    EXPECT_FALSE(frame_->FindControl("promptLogin")->IsVisible());
    EXPECT_EQ(FromOtherThread(
                  [&] { return Platform::SendCopyData(hwnd, Protocol::CD_IS_LOGGED_IN, 0, ""); }),
              1);
    FromOtherThread([&] { return Platform::SendCopyData(hwnd, Protocol::CD_LOGOUT, 0, ""); });
    EXPECT_FALSE(frame_->IsLoggedIn());
    EXPECT_TRUE(frame_->FindControl("promptLogin")->IsVisible());
}

// A failed sign-in and a service error reply show a message box; the sender is
// answered before the box is closed.
TEST_F(MainFrameTest, MessageBoxesDoNotHoldTheSender) {
    Open();
    const auto hwnd = frame_->GetHwnd();
    struct Case {
        Platform::WPARAM code;
        std::uint64_t dwData;
        std::string payload;
        std::string shown;
    };
    const Case cases[] = {
        {Protocol::CD_LOGIN_ERROR, 0, std::string("密码错误\0tail", 16), "<c #666666>密码错误</c>"},
        {Protocol::CD_SERVICE_REPLY, (1 << 8) | 2, R"({"code":500,"message":"服务忙"})",
         "<c #666666>服务忙</c>"},
    };
    for (const Case& c : cases) {
        // The box runs a modal loop inside the frame's handler: it is read and
        // closed from a timer, once the sender has its answer (or after 30 s). The
        // timer owns a share of what it saw, and is removed when the case ends.
        struct Seen {
            std::atomic<bool> answered{false};
            std::string text;
            bool answeredWhileOpen = false;
            bool done = false;
            gint64 giveUpAt = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
        };
        const auto shared = std::make_shared<Seen>();
        Seen& seen = *shared;
        const guint timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT, 30,
            [](gpointer data) -> gboolean {
                auto& seen = **static_cast<std::shared_ptr<Seen>*>(data);
                auto* box = FindVisibleWindow("MyMessageBox");
                if (!box || (!seen.answered && g_get_monotonic_time() < seen.giveUpAt))
                    return G_SOURCE_CONTINUE;
                seen.answeredWhileOpen = seen.answered;
                seen.text = box->FindControl("text")->GetText();
                box->FindControl("okBtn")->Activate();
                seen.done = true;
                return G_SOURCE_REMOVE;
            },
            new std::shared_ptr<Seen>(shared),
            [](gpointer data) { delete static_cast<std::shared_ptr<Seen>*>(data); });
        std::thread sender([&] {
            Platform::SendCopyData(hwnd, c.code, c.dwData, c.payload);
            seen.answered = true;
        });
        RunUntil([&] { return seen.done && seen.answered; }, 60000);
        if (!seen.done) g_source_remove(timer);
        sender.join();
        EXPECT_TRUE(seen.done);
        EXPECT_TRUE(seen.answeredWhileOpen);
        EXPECT_EQ(seen.text, c.shown);
        RunUntil([] { return FindVisibleWindow("MyMessageBox") == nullptr; });
    }
}

// ---- toolbar, keys and looks ---------------------------------------------------------------

TEST_F(MainFrameTest, ToolbarShortcutsByTooltip) {
    Open();
    frame_->RunToolbarShortcut("不是工具");  // not one of the 17: nothing
    frame_->RunToolbarShortcut("攻略");      // one of them, and it does nothing
    frame_->RunToolbarShortcut("截图");      // bin/Pictor is not beside the tests: fails quietly
    RunFor(150);
    EXPECT_EQ(FindVisibleWindow("DeleteAccount"), nullptr);
    EXPECT_FALSE(frame_->IsMuted());
    EXPECT_FALSE(frame_->IsFullScreen());

    // The toolbar's own mute item, clicked: only the tabs' sound changes.
    // The button is lit while muted.
    UI::Control* mute = frame_->FindControl("scMute");
    const std::uint32_t normal = mute->GetBkColor();
    mute->Activate();
    RunFor(50);
    EXPECT_TRUE(frame_->IsMuted());
    EXPECT_EQ(tabsMuted_, 1);
    EXPECT_NE(mute->GetBkColor(), normal);
    frame_->RunToolbarShortcut("静音");
    EXPECT_FALSE(frame_->IsMuted());
    EXPECT_EQ(tabsMuted_, 0);
    EXPECT_EQ(mute->GetBkColor(), normal);

    // An action whose part is missing says so.
    frame_->RunToolbarShortcut("账号切换");
    auto* notice = FindVisibleWindow("DeleteAccount");
    ASSERT_TRUE(RunUntil([&] { return (notice = FindVisibleWindow("DeleteAccount")) != nullptr; }));
    EXPECT_EQ(notice->FindControl("text")->GetText(), CMainFrame::kNotImplementedText);
    notice->Close(2);
    RunFor(50);
}

// 清理缓存 and 清理内存 ask first: Cancel does nothing; OK tells every tab and
// shows the notice (for memory, with what was released).
TEST_F(MainFrameTest, CleaningToolsAskFirstThenTellEveryTab) {
    Open();
    struct Case {
        const char* tool;
        const char* answer;
        std::vector<Platform::UINT> posted;
        const char* notice;  // a part of the notice's text; nullptr: none shows
    };
    const Case cases[] = {
        {"清理缓存", "cancelBtn", {}, nullptr},
        {"清理缓存", "okBtn", {Protocol::WM_LUMOBA_WEB_CLEAR_CACHE}, "成功清除缓存"},
        {"清理内存", "cancelBtn", {}, nullptr},
        {"清理内存", "okBtn", {Protocol::WM_LUMOBA_WEB_RELEASE_MEMORY}, "成功清理内存，释放了 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.answer);
        posted_.clear();
        const auto answered = ClickWhenShown("DeleteAccount", c.answer);
        frame_->RunToolbarShortcut(c.tool);  // returns once the question is answered
        EXPECT_TRUE(*answered);
        EXPECT_EQ(posted_, c.posted);
        UI::WindowImplBase* notice = nullptr;
        const bool shown =
            RunUntil([&] { return (notice = FindVisibleWindow("DeleteAccount")) != nullptr; },
                     c.notice ? 30000 : 3000);  // no notice: 3 s without one
        ASSERT_EQ(shown, c.notice != nullptr);
        if (!notice) continue;
        EXPECT_NE(notice->FindControl("text")->GetText().find(c.notice), std::string::npos)
            << notice->FindControl("text")->GetText();
        // The notice asks nothing: OK alone, beside the information symbol.
        EXPECT_TRUE(notice->FindControl("okBtn")->IsVisible());
        EXPECT_FALSE(notice->FindControl("cancelBtn")->IsVisible());
        EXPECT_EQ(notice->FindControl<UI::TabLayout>("switchBtn")->GetCurSel(), 0);
        notice->Close(1);
        RunFor(50);
    }
}

TEST_F(MainFrameTest, KeyCommandsAndTabStaysInTheAddressBar) {
    Open();
    struct Case {
        Platform::WPARAM key;
        Platform::LPARAM command;
        Platform::LRESULT expected;
    };
    const Case cases[] = {{65, 0, 1}, {0, 3, 1}, {0, 7, 1}, {0, 42, 1}, {68, 4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(frame_->HandleKeyCommand(c.key, c.command), c.expected) << c.command;
    // Focusing the address bar marks it: the page may not take the focus now.
    EXPECT_EQ(frame_->HandleCustomMessage(Protocol::WM_LUMOBA_MAY_TAKE_FOCUS, 0, 0), 0);
    frame_->HandleCustomMessage(Protocol::WM_LUMOBA_PAGE_MOUSE_DOWN, 0, 0);
    EXPECT_EQ(frame_->HandleCustomMessage(Protocol::WM_LUMOBA_MAY_TAKE_FOCUS, 0, 0), 1);

    // Tab is swallowed while the address bar has the focus, and only then.
    auto* address = frame_->FindControl<UI::Edit>("editAddress1");
    GdkEventKey tab{};
    tab.type = GDK_KEY_PRESS;
    tab.keyval = GDK_KEY_Tab;
    gtk_widget_grab_focus(GTK_WIDGET(address->GetEntry()));
    EXPECT_TRUE(frame_->PreTranslateKey(&tab));
    gtk_widget_grab_focus(frame_->GetSurface());
    EXPECT_FALSE(frame_->PreTranslateKey(&tab));
}

TEST_F(MainFrameTest, MaximisedAndRestoredLooks) {
    Open();
    auto* bg = frame_->FindControl<UI::Container>("bg");
    auto* buttons = frame_->FindControl<UI::TabLayout>("switchMaxAndRestore");
    struct Case {
        bool zoomed;
        UI::Rect box;
        int page;
    };
    for (const Case& c : {Case{true, {0, 0, 0, 0}, 1}, Case{false, {5, 5, 5, 5}, 0}}) {
        frame_->OnZoomChanged(c.zoomed);
        EXPECT_EQ(frame_->GetSizeBox(), c.box);
        EXPECT_EQ(bg->GetInset(), c.box);
        EXPECT_EQ(buttons->GetCurSel(), c.page);
    }
    EXPECT_EQ(bg->GetBkImage().file, "MESSAGE_MAIN_BG.png");
}

// ---- status bar ---------------------------------------------------------------------

// Where a widget's window lies on the screen.
UI::Point ScreenOrigin(GtkWidget* widget) {
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    return {x, y};
}

TEST_F(MainFrameTest, StatusBarIsAnAreaOfThePageAreaAndEndsWithTheLoad) {
    Open();
    const auto hwnd = frame_->GetHwnd();
    auto& bar = Dialog::CStatusTextDlg::Instance();
    ASSERT_TRUE(bar.IsCreated());
    EXPECT_FALSE(bar.IsWindowVisible());
    FromOtherThread([&] {
        return Platform::SendCopyData(hwnd, Protocol::CD_STATUS_TEXT, 0, "http://a.example/");
    });
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(bar.GetSurface()); }));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(bar.GetGtkWindow())));

    // At the bottom left of the page area, wherever the window is moved to and
    // whatever its size.
    struct Change {
        UI::Point move;
        int grow;
    };
    for (const Change c : {Change{{0, 0}, 0}, Change{{90, 60}, 0}, Change{{-40, 30}, 0},
                           Change{{10, 10}, -120}, Change{{0, 0}, 80}}) {
        const UI::Rect before = frame_->GetWindowRect();
        const UI::Point delta = c.move;
        frame_->MoveWindow(before.left + delta.x, before.top + delta.y, before.Width() + c.grow,
                           before.Height() + c.grow);
        ASSERT_TRUE(RunUntil([&] {
            const UI::Point o = ScreenOrigin(GTK_WIDGET(frame_->GetGtkWindow()));
            return o.x == before.left + delta.x && o.y == before.top + delta.y &&
                   gtk_widget_get_allocated_height(frame_->GetSurface()) ==
                       before.Height() + c.grow;
        }));
        RunFor(50);
        const UI::Rect pages = frame_->RequireControl("main").GetPos();
        const UI::Point frameAt = ScreenOrigin(GTK_WIDGET(frame_->GetGtkWindow()));
        const UI::Point barAt = ScreenOrigin(bar.GetSurface());
        const int barHeight = gtk_widget_get_allocated_height(bar.GetSurface());
        EXPECT_EQ(barAt.x - frameAt.x, pages.left + 6) << delta.x;
        EXPECT_EQ(barAt.y + barHeight - frameAt.y, pages.bottom - 7) << delta.x;
    }

    // A load's progress shows; its end hides it a few seconds later, and the bar
    // with it once the text is gone too.
    auto progress = [&](int current) {
        FromOtherThread([&] {
            return Platform::SendMessage(
                hwnd, Protocol::WM_LUMOBA_PROGRESS, 0,
                Platform::MAKELPARAM(static_cast<std::uint16_t>(current), 100));
        });
    };
    progress(40);
    EXPECT_TRUE(bar.IsProgressShown());
    EXPECT_EQ(bar.FindControl("percent")->GetText(), "40%");
    FromOtherThread([&] { return Platform::SendCopyData(hwnd, Protocol::CD_STATUS_TEXT, 0, ""); });
    EXPECT_TRUE(bar.IsWindowVisible());
    progress(Protocol::kProgressDone);
    EXPECT_TRUE(bar.IsProgressShown());
    EXPECT_TRUE(RunUntil([&] { return !bar.IsWindowVisible(); }));
    EXPECT_FALSE(bar.IsProgressShown());
}

// ---- stores at start -------------------------------------------------------------

TEST_F(MainFrameTest, StartRewritesUsersFileAndMakesTheDesktopTable) {
    auto protect = [](const std::string& text) {
        std::string out;
        Utils::CredentialCipher::Encrypt(text, out);
        return out;
    };
    fs::create_directories(Utils::UsersFilePath().parent_path());
    fs::remove(Utils::DesktopDatabasePath());
    std::ofstream(Utils::UsersFilePath())
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user><names><erin>" << protect("pw")
        << "</erin></names><auto_login><userName>" << protect("erin")
        << "</userName><password></password></auto_login></user>";
    Open();
    std::stringstream users;
    users << std::ifstream(Utils::UsersFilePath()).rdbuf();
    EXPECT_EQ(users.str().find("auto_login"), std::string::npos) << users.str();
    EXPECT_NE(users.str().find("<erin>"), std::string::npos) << users.str();
    // The table is in the database file as soon as the window is up.
    std::stringstream db;
    db << std::ifstream(Utils::DesktopDatabasePath(), std::ios::binary).rdbuf();
    EXPECT_NE(db.str().find("tb_desktop"), std::string::npos);
    fs::remove(Utils::UsersFilePath());
}

}  // namespace
