// Signing in and out as a player does, with the real program and the reference
// service: the login dialog with "自动登录" and a password holding ' and \, a
// restart that signs in without typing, sign-out from the avatar menu, a wrong
// password that takes the account off the saved list, a taken account name in
// the registration dialog, and a password of 18 characters, which registration
// accepts and so must sign in.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

#include "stores/users_property_tree_mgr.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/service_users.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;

namespace {

// Screen positions: the main window (1120 x 720) and the dialogs are centred on
// the 1280 x 800 screen.
constexpr const char* kSignInArea = "945 64";    // "登录" in the title bar
constexpr const char* kMessagesBtn = "1024 64";  // "btnMessageAndInvite"
constexpr const char* kAccountEdit = "620 343";  // the login dialog (300 x 258)
constexpr const char* kPasswordEdit = "620 393";
constexpr const char* kAutoLogin = "614 435";
constexpr const char* kLoginBtn = "640 478";
constexpr const char* kLoginRegisterBtn = "732 437";  // its "注册账号"
constexpr const char* kUserNameEdit = "672 270";      // the registration dialog
constexpr const char* kPassword1Edit = "672 330";
constexpr const char* kAvatarMenuLogout = "950 97";  // the menu under the avatar
constexpr const char* kLogoutOkBtn = "678 467";      // the sign-out question's OK

constexpr const char* kUser = "paths_player";
constexpr const char* kPassword = R"(it's\mine9)";

// The program, started on the test's home with the service; ready when its
// home page is placed.
std::unique_ptr<Process> StartBox(const TempHome& home, const Service& service,
                                  const std::string& log) {
    auto box = std::make_unique<Process>(
        std::vector<std::string>{LumobaBoxPath().string()}, home.path() / log,
        std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service.url()},
                                           {"G_MESSAGES_DEBUG", "all"}});
    EXPECT_TRUE(WaitForText(box->log(), "placed at", 60s)) << ReadFileText(box->log());
    return box;
}

void Quit(Process& box) {
    box.Signal(SIGTERM);
    ASSERT_TRUE(box.Wait(20s).has_value());
}

Lumoba::Utils::CUsersPropertyTreeMgr Users(const TempHome& home) {
    return Lumoba::Utils::CUsersPropertyTreeMgr(home.path() / "data" / "Lumoba" / "users.xml");
}

TEST(SignInPaths, AutomaticLoginRestartSignOutWrongPasswordAndTakenName) {
    TempHome home;
    home.Apply();
    Service service(home);
    std::string reply;
    ASSERT_GT(RegisterServiceUser(service.url(), kUser, kPassword, "小路", &reply), 0) << reply;

    // Sign in through the dialog with automatic login; the password has ' and \.
    auto box = StartBox(home, service, "first.log");
    ClickAt(kSignInArea);
    ASSERT_TRUE(WaitForText(box->log(), "sign-in: login dialog shown", 30s));
    std::this_thread::sleep_for(500ms);
    ReplaceText(kAccountEdit, kUser);
    ReplaceText(kPasswordEdit, kPassword);
    ClickAt(kAutoLogin);
    Screenshot("sign_in_paths_dialog.png");
    ClickAt(kLoginBtn);
    ASSERT_TRUE(WaitForText(box->log(), "main frame: signed in as paths_player", 30s))
        << ReadFileText(box->log());
    ASSERT_TRUE(WaitForText(box->log(), "login dialog: sign-in succeeded", 30s));
    std::this_thread::sleep_for(1s);
    Screenshot("sign_in_paths_signed_in.png");
    Quit(*box);
    {
        auto users = Users(home);
        EXPECT_EQ(users.autoLoginUserName, kUser);
        EXPECT_EQ(users.autoLoginPassword, kPassword);
        EXPECT_EQ(users.Table().count(kUser), 1u);
    }
    EXPECT_EQ(ReadFileText(box->log()).find(kPassword), std::string::npos);

    // Started again: signed in without typing.
    box = StartBox(home, service, "second.log");
    ASSERT_TRUE(WaitForText(box->log(), "main frame: signed in as paths_player", 30s))
        << ReadFileText(box->log());
    EXPECT_EQ(ReadFileText(box->log()).find("sign-in: login dialog shown"), std::string::npos);

    // Signed in, the messages button opens the messages window with the service's page.
    std::this_thread::sleep_for(1s);
    ClickAt(kMessagesBtn);
    EXPECT_TRUE(WaitForText(box->log(), "messages window: showing http", 30s))
        << ReadFileText(box->log());
    std::this_thread::sleep_for(1500ms);
    Screenshot("sign_in_paths_messages.png");
    Xdo("key --clearmodifiers Escape");
    ClickAt("979 158");  // the messages window's close button

    // Signed out from the avatar menu and its question.
    std::this_thread::sleep_for(1s);
    ClickAt(kSignInArea);
    std::this_thread::sleep_for(500ms);
    ClickAt(kAvatarMenuLogout);
    ASSERT_TRUE(WaitForText(box->log(), "sign-in: logout dialog shown", 30s));
    std::this_thread::sleep_for(500ms);
    ClickAt(kLogoutOkBtn);
    ASSERT_TRUE(WaitForText(box->log(), "main frame: signed out", 30s)) << ReadFileText(box->log());

    // A wrong password: refused, and the account leaves the saved list.
    std::this_thread::sleep_for(500ms);
    ClickAt(kSignInArea);
    ASSERT_TRUE(WaitForText(box->log(), "sign-in: login dialog shown", 30s));
    std::this_thread::sleep_for(500ms);
    ReplaceText(kAccountEdit, kUser);
    ReplaceText(kPasswordEdit, "not-the-password");
    ClickAt(kLoginBtn);
    ASSERT_TRUE(WaitForText(box->log(), "login dialog: sign-in refused", 30s))
        << ReadFileText(box->log());
    std::this_thread::sleep_for(700ms);
    Screenshot("sign_in_paths_refused.png");
    // The refusal's message box; the dialog stays for another try.
    Xdo("key --clearmodifiers Return");
    std::this_thread::sleep_for(500ms);

    // A taken account name in the registration dialog.
    ClickAt(kLoginRegisterBtn);
    ASSERT_TRUE(WaitForText(box->log(), "sign-in: registration dialog shown", 30s))
        << ReadFileText(box->log());
    std::this_thread::sleep_for(500ms);
    ReplaceText(kUserNameEdit, kUser);
    ClickAt(kPassword1Edit);  // leaving the account asks the service
    EXPECT_TRUE(WaitForText(
        box->log(), "registration: label_account says \"已有该账号名, 请重新输入账号\"", 20s))
        << ReadFileText(box->log());
    Screenshot("sign_in_paths_taken_name.png");
    Quit(*box);
    {
        auto users = Users(home);
        EXPECT_EQ(users.Table().count(kUser), 0u);
        EXPECT_TRUE(users.autoLoginPassword.empty());
    }
    EXPECT_EQ(ReadFileText(box->log()).find(kPassword), std::string::npos);
}

// Registration takes passwords of 6 to 20 characters: the login dialog signs in
// with one of 18 and keeps the pair in users.xml only once the service took it.
TEST(SignInPaths, APasswordThatRegistersSignsIn) {
    TempHome home;
    home.Apply();
    Service service(home);
    const std::string user = "long_player", password = "eighteen-chars-pw1";
    ASSERT_EQ(password.size(), 18u);
    std::string reply;
    ASSERT_GT(RegisterServiceUser(service.url(), user, password, "长密码", &reply), 0) << reply;

    auto box = StartBox(home, service, "long.log");
    ClickAt(kSignInArea);
    ASSERT_TRUE(WaitForText(box->log(), "sign-in: login dialog shown", 10s));
    ASSERT_FALSE(WaitForWindows(
                     "登录", [](const auto& s) { return !s.empty(); }, 20s)
                     .empty());
    ReplaceText(kAccountEdit, user);
    ReplaceText(kPasswordEdit, password);
    ClickAt(kAutoLogin);  // ticks "记住密码" too
    Screenshot("sign_in_paths_long_password.png");
    ClickAt(kLoginBtn);
    EXPECT_TRUE(WaitForText(box->log(), "login dialog: sign-in request for long_player sent", 10s))
        << ReadFileText(box->log());
    ASSERT_TRUE(WaitForText(box->log(), "main frame: signed in as long_player", 30s))
        << ReadFileText(box->log());
    ASSERT_TRUE(WaitForText(box->log(), "login dialog: sign-in succeeded", 10s));
    EXPECT_TRUE(WaitForWindows(
                    "登录", [](const auto& s) { return s.empty(); }, 20s)
                    .empty());
    Screenshot("sign_in_paths_long_password_signed_in.png");
    Quit(*box);
    auto users = Users(home);
    ASSERT_EQ(users.Table().count(user), 1u);
    EXPECT_EQ(std::get<std::string>(users.Table().at(user)), password);
    EXPECT_EQ(users.autoLoginPassword, password);
}

}  // namespace
