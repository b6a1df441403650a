// Registration end to end: the real program and the reference service. The user
// opens the login dialog from the title bar, goes on to the registration dialog,
// fills it in (the account and nickname are checked by the service), registers,
// the login dialog signs in with the new account through the home tab's hidden
// browser, and keeps the account in users.xml.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "stores/users_property_tree_mgr.h"
#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;

namespace {

// Screen positions: the main window (1120 x 720) and the dialogs are centred on
// the 1280 x 800 screen.
constexpr const char* kSignInArea = "945 64";         // "登录" in the title bar
constexpr const char* kLoginRegisterBtn = "732 437";  // the login dialog's "注册账号"
constexpr const char* kUserNameEdit = "672 270";      // the registration dialog's fields
constexpr const char* kPassword1Edit = "672 330";
constexpr const char* kPassword2Edit = "672 390";
constexpr const char* kNickNameEdit = "672 450";
constexpr const char* kAgreeOption = "540 510";
constexpr const char* kRegisterBtn = "755 558";
constexpr const char* kAvatarMenuLogout = "950 97";  // the menu under the avatar, signed in
constexpr const char* kLogoutOkBtn = "678 467";      // the sign-out question's OK

TEST(SignInEndToEnd, RegisterThenSignInWithTheNewAccount) {
    TempHome home;
    home.Apply();
    Service service(home);
    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(WaitForText(box.log(), "placed at", 60s)) << ReadFileText(box.log());

    ClickAt(kSignInArea);
    Screenshot("sign_in_clicked.png");
    ASSERT_TRUE(WaitForText(box.log(), "sign-in: login dialog shown", 30s))
        << ReadFileText(box.log());
    std::this_thread::sleep_for(500ms);
    ClickAt(kLoginRegisterBtn);
    ASSERT_TRUE(WaitForText(box.log(), "sign-in: registration dialog shown", 30s));
    std::this_thread::sleep_for(500ms);

    ReplaceText(kUserNameEdit, "e2eplayer1");
    ReplaceText(kPassword1Edit, "secret12");  // leaving the account asks the service
    ReplaceText(kPassword2Edit, "secret12");
    ReplaceText(kNickNameEdit, "e2e_nick_1");
    ClickAt(kPassword2Edit);  // leaving the nickname asks the service
    Screenshot("sign_in_filled.png");
    ASSERT_TRUE(WaitForText(box.log(), "user.accountHasUserName answered", 30s))
        << ReadFileText(box.log());
    ASSERT_TRUE(WaitForText(box.log(), "user.accountHasNickName answered", 30s))
        << ReadFileText(box.log());
    ClickAt(kAgreeOption);
    ClickAt(kRegisterBtn);
    ASSERT_TRUE(WaitForText(box.log(), "registration: account e2eplayer1 registered", 30s))
        << ReadFileText(box.log());
    Screenshot("sign_in_registered.png");
    std::this_thread::sleep_for(500ms);
    Xdo("key --clearmodifiers Return");  // the congratulation's OK
    ASSERT_TRUE(WaitForText(box.log(), "login dialog: sign-in request for e2eplayer1 sent", 30s));
    // The home tab's hidden browser signs in at the service; the page's report
    // reaches the login dialog, which closes.
    EXPECT_TRUE(WaitForText(box.log(), "login dialog: sign-in succeeded", 30s))
        << ReadFileText(box.log());
    Screenshot("sign_in_signed_in.png");

    // Signed in, the sign-in area opens the avatar menu; "注销" asks, and OK signs
    // out through the hidden browser, whose answer closes the dialog.
    std::this_thread::sleep_for(500ms);
    ClickAt(kSignInArea);
    std::this_thread::sleep_for(500ms);
    Screenshot("sign_in_avatar_menu.png");
    ClickAt(kAvatarMenuLogout);
    ASSERT_TRUE(WaitForText(box.log(), "sign-in: logout dialog shown", 30s))
        << ReadFileText(box.log());
    std::this_thread::sleep_for(500ms);
    Screenshot("sign_in_logout_dialog.png");
    ClickAt(kLogoutOkBtn);
    EXPECT_TRUE(WaitForText(box.log(), "logout dialog: request carried out", 30s))
        << ReadFileText(box.log());

    // Closing the program closes the login dialog, which keeps the new account.
    box.Signal(SIGTERM);
    const auto exit = box.Wait(20s);
    ASSERT_TRUE(exit.has_value());
    Lumoba::Utils::CUsersPropertyTreeMgr users(home.path() / "data" / "Lumoba" / "users.xml");
    ASSERT_EQ(users.Table().count("e2eplayer1"), 1u) << ReadFileText(box.log());
    EXPECT_EQ(std::get<std::string>(users.Table().at("e2eplayer1")), "secret12");
    EXPECT_EQ(users.lastLoginUserName, "e2eplayer1");
}

}  // namespace
