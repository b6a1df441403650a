// The sign-in dialogs installed on a real main window: its messages open them,
// the router replies of the registration reach the open dialog and are dropped
// once it closed, and a press on the sign-in area while signed in opens the
// avatar menu.
#include "frame/sign_in_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dialogs/c_login_in_dlg.h"
#include "dialogs/c_login_out_dlg.h"
#include "dialogs/c_register_account_dlg.h"
#include "frame/main_frame.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "service/router_method.h"
#include "stores/users_property_tree_mgr.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "tests/support/xdg_folders.h"
#include "ui/edit.h"
#include "ui/label.h"

using namespace Lumoba;
using Testing::FindVisibleWindow;
using Testing::RunFor;
using Testing::RunUntil;
namespace P = Protocol;

namespace {

class SignInDialogsTest : public ::testing::Test {
  protected:
    // Suite-wide setup done once: temporary XDG folders, GTK and the skin root; the static local
    // makes the folder switch happen only the first time.
    static void SetUpTestSuite() {
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-sign-in-test").string();
        ASSERT_FALSE(root.empty());
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }
    void SetUp() override {
        frame_ = std::make_unique<Frame::CMainFrame>();
        frame_->Create(nullptr, "LumobaBox");
        g_object_ref(frame_->GetGtkWindow());  // the small windows keep their first owner
        frame_->ShowWindow();
        // Runs the main loop for a short while after showing the window, before the dialogs are
        // installed.
        RunFor(100);
        // dialogs_ holds the installation; assigning {} to it later uninstalls the dialogs, which
        // the last two tests rely on.
        dialogs_ = Frame::InstallSignInDialogs(*frame_);
    }
    void TearDown() override {
        // Closes whichever of the three singleton dialogs is still open, then waits until every
        // Instance() is null, so no dialog carries over into the next test.
        for (UI::WindowImplBase* w : std::initializer_list<UI::WindowImplBase*>{
                 Dialog::CLoginInDlg::Instance(), Dialog::CLoginOutDlg::Instance(),
                 Dialog::CRegisterAccountDlg::Instance()})
            if (w) w->Close(0);
        RunUntil([] {
            return !Dialog::CLoginInDlg::Instance() && !Dialog::CLoginOutDlg::Instance() &&
                   !Dialog::CRegisterAccountDlg::Instance();
        });
        RunFor(50);
        // Uninstalls before the frame is destroyed, since the installation was made on *frame_.
        dialogs_ = {};
        frame_.reset();
    }
    // Calls the frame's handler directly instead of posting, so the effect is visible when Send
    // returns.
    Platform::LRESULT Send(Platform::UINT msg) { return frame_->HandleCustomMessage(msg, 0, 0); }
    // Signs in by handing the frame a WM_COPYDATA with CD_LOGIN_SUCCESS and a small JSON body;
    // lpData points into json, which lives until the call returns, and cbData is its length.
    void SignIn() {
        const std::string json = R"({"userId":5})";
        Platform::COPYDATASTRUCT cds;
        cds.cbData = static_cast<std::uint32_t>(json.size());
        cds.lpData = json.data();
        frame_->HandleCustomMessage(Platform::WM_COPYDATA, P::CD_LOGIN_SUCCESS,
                                    reinterpret_cast<Platform::LPARAM>(&cds));
        ASSERT_TRUE(frame_->IsLoggedIn());
    }

    std::unique_ptr<Frame::CMainFrame> frame_;
    Frame::InstalledSignInDialogs dialogs_;
};

TEST_F(SignInDialogsTest, MessagesOpenTheDialogs) {
    Send(P::WM_LUMOBA_SHOW_LOGIN);
    // The test waits for IsLoginReady before checking the dialog's window.
    ASSERT_TRUE(RunUntil([] { return Dialog::CLoginInDlg::IsLoginReady(); }));
    EXPECT_EQ(Dialog::CLoginInDlg::Instance()->GetHwnd() != 0, true);
    Send(P::WM_LUMOBA_SHOW_LOGOUT);
    EXPECT_NE(Dialog::CLoginOutDlg::Instance(), nullptr);
    Send(P::WM_LUMOBA_SHOW_REGISTER);
    EXPECT_NE(Dialog::CRegisterAccountDlg::Instance(), nullptr);
}

TEST_F(SignInDialogsTest, NameCheckRepliesReachTheOpenDialogOnly) {
    Send(P::WM_LUMOBA_SHOW_REGISTER);
    auto* dlg = Dialog::CRegisterAccountDlg::Instance();
    ASSERT_NE(dlg, nullptr);
    auto label = [&] { return dlg->RequireControl<UI::Label>("label_account").GetText(); };
    // Replies dispatched under this request id are the register dialog's account-name check.
    const std::int32_t userCheck = Service::MakeRequestId(0, Service::kUserAccountHasUserName);
    frame_->Replies().DispatchReplyText(userCheck, R"({"accountHasUserName":true})");
    EXPECT_EQ(label(), "已有该账号名, 请重新输入账号");
    frame_->Replies().DispatchReplyText(userCheck, R"({"accountHasUserName":false})");
    EXPECT_EQ(label(), "恭喜你， 该账号名可用");
    EXPECT_EQ(dlg->ErrorBits() & Dialog::kBadAccount, 0u);
    // A failed call is no answer: the account stays refused.
    frame_->Replies().DispatchReplyText(userCheck, "");
    EXPECT_EQ(label(), "无法验证账号名，请稍后重试");
    EXPECT_NE(dlg->ErrorBits() & Dialog::kBadAccount, 0u);
    const std::int32_t nickCheck = Service::MakeRequestId(0, Service::kUserAccountHasNickName);
    // A 0 instead of false is still read as a name that is free.
    frame_->Replies().DispatchReplyText(nickCheck, R"({"accountHasNickName":0})");
    EXPECT_EQ(dlg->RequireControl<UI::Label>("label_nickname").GetText(), "恭喜你， 该昵称可用");
    dlg->Close(0);
    ASSERT_TRUE(RunUntil([] { return Dialog::CRegisterAccountDlg::Instance() == nullptr; }));
    RunFor(50);
    // After the dialog closed, the replies go nowhere.
    frame_->Replies().DispatchReplyText(userCheck, R"({"accountHasUserName":true})");
    // A register reply after the close must not open any dialog, the login dialog included.
    frame_->Replies().DispatchReplyText(Service::MakeRequestId(0, Service::kUserRegister),
                                        R"({"nickName":"someone"})");
    EXPECT_EQ(Dialog::CLoginInDlg::Instance(), nullptr);
}

TEST_F(SignInDialogsTest, SignInAreaOpensAvatarMenuWhileSignedIn) {
    UI::Control* area = frame_->FindControl("loginArea");
    ASSERT_NE(area, nullptr);
    SignIn();
    UI::UIEvent press;
    press.type = UI::UIEventType::ButtonDown;
    // The press is delivered straight to the control's DoEvent.
    area->DoEvent(press);
    EXPECT_TRUE(RunUntil([] { return FindVisibleWindow("SmallMessageInvite") != nullptr; }));
    // While signed in, the press opens the menu and not the login dialog.
    EXPECT_EQ(Dialog::CLoginInDlg::Instance(), nullptr);
    // The menu goes before the next test's windows come.
    if (auto* menu = FindVisibleWindow("SmallMessageInvite")) menu->Close(0);
    EXPECT_TRUE(RunUntil([] { return FindVisibleWindow("SmallMessageInvite") == nullptr; }));
}

TEST_F(SignInDialogsTest, DialogsGoWithTheMainWindowAndTheUsersFileIsWritten) {
    // The users file is removed first, so only this test's write can make the entry appear.
    std::filesystem::remove(Utils::UsersFilePath());
    Send(P::WM_LUMOBA_SHOW_LOGIN);
    ASSERT_TRUE(RunUntil([] { return Dialog::CLoginInDlg::IsLoginReady(); }));
    // The entry is added in memory only; it must reach the file once the dialogs are uninstalled.
    Dialog::CLoginInDlg::Instance()->Users().Table()["kept_user"] = std::string("secret1");
    Send(P::WM_LUMOBA_SHOW_REGISTER);
    // Uninstalling closes the open dialogs at once: both Instance pointers are null before the
    // loop runs again.
    dialogs_ = {};
    EXPECT_EQ(Dialog::CLoginInDlg::Instance(), nullptr);
    EXPECT_EQ(Dialog::CRegisterAccountDlg::Instance(), nullptr);
    RunFor(50);
    // Reads the file back through a fresh manager to check that the entry was stored.
    Utils::CUsersPropertyTreeMgr stored(Utils::UsersFilePath());
    EXPECT_EQ(stored.Table().count("kept_user"), 1u);
}

TEST_F(SignInDialogsTest, UninstalledDialogsLeaveTheNotice) {
    // Uninstalls before sending, so the frame answers the message with the notice window instead
    // of the login dialog.
    dialogs_ = {};
    Send(P::WM_LUMOBA_SHOW_LOGIN);
    RunFor(100);
    EXPECT_EQ(Dialog::CLoginInDlg::Instance(), nullptr);
    UI::WindowImplBase* notice = FindVisibleWindow("DeleteAccount");  // "功能暂未实现"
    ASSERT_NE(notice, nullptr);
    notice->Close(0);
    EXPECT_TRUE(RunUntil([] { return FindVisibleWindow("DeleteAccount") == nullptr; }));
}

}  // namespace
