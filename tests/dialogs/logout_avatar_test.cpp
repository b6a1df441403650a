// The sign-out confirmation and the avatar menu, driven as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/c_login_out_dlg.h"
#include "dialogs/c_pop_avatar.h"
#include "platform/json_text.h"
#include "platform/registry.h"
#include "tests/dialogs/dialog_driving.h"
#include "tests/dialogs/fake_frame.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "ui/tab_layout.h"

using namespace Lumoba;
using Dialog::CLoginOutDlg;
using Dialog::CPopAvatar;
using Testing::Click;
using Testing::RunUntil;
using Testing::WhenShown;
namespace P = Protocol;

namespace {

class LogoutDialogTest : public Testing::SignInDialogTest {
  protected:
    // Closes any dialog a test left open and lets the deferred delete run for 50 ms before the
    // base fixture counts critical messages and removes the folders.
    void TearDown() override {
        if (auto* dlg = CLoginOutDlg::Instance()) dlg->Close(0);
        RunUntil([] { return CLoginOutDlg::Instance() == nullptr; });
        Testing::RunFor(50);
        SignInDialogTest::TearDown();
    }
    // A short timeoutMs such as 100 lets a test reach the path where no answer comes. The 50 ms
    // run lets the window build its controls before a test reads them.
    CLoginOutDlg& Open(unsigned timeoutMs = Dialog::kLogoutAnswerTimeoutMs) {
        CLoginOutDlg& dlg = CLoginOutDlg::GetOrCreate(nullptr, frame_.hwnd, timeoutMs);
        Testing::RunFor(50);  // windowinit
        return dlg;
    }
    static bool Closed() { return CLoginOutDlg::Instance() == nullptr; }
};

TEST_F(LogoutDialogTest, AsksAndSendsTheSignOutScript) {
    CLoginOutDlg& dlg = Open();
    EXPECT_EQ(dlg.RequireControl("text").GetText(), "<c #666666>您确定要注销本次登录?</c>");
    // Page 0 of "switch" is the confirmation question.
    EXPECT_EQ(dlg.RequireControl<UI::TabLayout>("switch").GetCurSel(), 0);
    // Passing no timeout still returns the dialog already open.
    EXPECT_EQ(&CLoginOutDlg::GetOrCreate(nullptr, frame_.hwnd), &dlg);  // one at a time
    frame_.ack = 1;
    Click(dlg, "okBtn");
    ASSERT_EQ(frame_.copies.size(), 1u);
    // Signing out is relayed with the logged-in code. Its JSON carries the script that submits the
    // sign-in page's form and the dialog's window for the answer.
    EXPECT_EQ(frame_.copies[0].code, P::CD_RELAY_LOGGED_IN);
    const auto json = Platform::ParseJson(frame_.copies[0].text);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["jsCode"].asString(), "document.getElementById(\"loginForm\").submit()");
    EXPECT_TRUE((*json)["hwnd"].isUInt64());
    EXPECT_TRUE(RunUntil(Closed));
}

TEST_F(LogoutDialogTest, CancelSendsNothing) {
    CLoginOutDlg& dlg = Open();
    Click(dlg, "cancelBtn");
    EXPECT_TRUE(RunUntil(Closed));
    EXPECT_TRUE(frame_.copies.empty());
}

// An answer of 0 brings up a box first; the dialog closes after the box is dismissed.
TEST_F(LogoutDialogTest, NegativeAnswerSaysSoThenCloses) {
    CLoginOutDlg& dlg = Open();
    frame_.ack = 0;
    std::string shown;
    WhenShown("MyMessageBox", [&](UI::WindowImplBase& box) {
        shown = box.FindControl("text")->GetText();
        Click(box, "okBtn");
    });
    Click(dlg, "okBtn");
    EXPECT_TRUE(RunUntil(Closed));
    EXPECT_EQ(shown, "<c #666666>不能执行注销操作</c>");
}

// With frame_.ack unset the frame never answers, so the dialog waits out its 100 ms before
// closing. That is why it is still open right after the click, and why RunUntil is allowed up to
// 3000 ms.
TEST_F(LogoutDialogTest, WithoutAnswerItClosesAfterTheWait) {
    CLoginOutDlg& dlg = Open(100);
    const Platform::HWND hwnd = dlg.GetHwnd();
    Click(dlg, "okBtn");
    EXPECT_FALSE(Closed());
    EXPECT_TRUE(RunUntil(Closed, 3000));
    Testing::RunFor(50);
    // A late answer reaches nobody.
    EXPECT_EQ(Testing::FromOtherThread(
                  [hwnd] { return Platform::SendMessage(hwnd, P::WM_LUMOBA_LOGIN_REQUEST_DONE, 0, 0); }),
              0);
}

class AvatarMenuTest : public Testing::SignInDialogTest {
  protected:
    CPopAvatar& Open(bool signedIn) {
        // Opens the menu at (40, 50) for the fake frame; the 50 ms run lets the window initialise.
        CPopAvatar* menu = CPopAvatar::Open(nullptr, frame_.hwnd, {40, 50}, signedIn);
        Testing::RunFor(50);
        return *menu;
    }
};

TEST_F(AvatarMenuTest, EntriesPostTheirMessagesAndClose) {
    struct Case {
        const char* entry;
        bool signedIn;
        Platform::UINT msg;
        Platform::WPARAM wParam;
    };
    // Settings is the only entry here that sends a non-zero wParam, a bridge command code; the
    // others each send their own message with 0.
    const std::vector<Case> cases = {
        {"loginIn", false, P::WM_LUMOBA_SHOW_LOGIN, 0},
        {"loginOut", true, P::WM_LUMOBA_SHOW_LOGOUT, 0},
        {"set", true, P::WM_LUMOBA_ACCOUNT_COMMAND, P::kBridgeOpenSettings},
        {"update", false, P::WM_LUMOBA_SHOW_UPDATE, 0},
        {"version", false, P::WM_LUMOBA_SHOW_ABOUT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Both logs are cleared each round, so index 0 is this entry's message.
        frame_.messages.clear();
        frame_.messageWParams.clear();
        CPopAvatar& menu = Open(c.signedIn);
        // Page 1 holds the signed-in entries and page 0 the signed-out ones.
        EXPECT_EQ(menu.RequireControl<UI::TabLayout>("switch").GetCurSel(), c.signedIn ? 1 : 0);
        Click(menu, c.entry);
        ASSERT_TRUE(RunUntil([&] { return !frame_.messages.empty(); }));
        EXPECT_EQ(frame_.messages[0], c.msg);
        EXPECT_EQ(frame_.messageWParams[0], c.wParam);
        // Each entry closes the menu, whose window is looked up as "SmallMessageInvite".
        EXPECT_TRUE(
            RunUntil([] { return Testing::FindVisibleWindow("SmallMessageInvite") == nullptr; }));
    }
}

TEST_F(AvatarMenuTest, VersionLineFromTheRegistry) {
    // With no value stored under the key, the version reads as empty.
    EXPECT_EQ(CPopAvatar::InstalledVersion(), "");
    {
        // The key is opened inside a block, so it is released before the menu reads it.
        auto key = Platform::RegistryKey::Create(Platform::HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->WriteString("Version", "v2.03.04"));
    }
    EXPECT_EQ(CPopAvatar::InstalledVersion(), "v2.03.04");
    CPopAvatar& menu = Open(false);
    EXPECT_EQ(menu.RequireControl("version").GetText(),
              "<c #333333>        版本信息(v2.03.04)</c>");
    menu.Close(0);
    Testing::RunFor(50);
    // A longer value is cut to what the reader's buffer holds.
    {
        auto key = Platform::RegistryKey::Create(Platform::HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
        ASSERT_TRUE(key->WriteString("Version", std::string(40, '9')));
    }
    // Of the 40 characters written, only 29 come back.
    EXPECT_EQ(CPopAvatar::InstalledVersion(), std::string(29, '9'));
}

}  // namespace
