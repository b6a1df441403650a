// Automatic login end to end with the reference service's game site: a saved
// account opened from the account folder signs in by itself, and a login typed by
// hand into the site brings up the remember-password bar, whose "记住" button adds
// the account to the folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Screen positions in the restored, centred 1120 x 720 main window: the toolbar's
// account folder button, the first account row of the panel, the site's account
// input, and the remember bar's "记住" button.
constexpr int kAccountBoxX = 1075;
constexpr int kFirstAccountX = 170, kFirstAccountY = 351;
constexpr int kSiteAccountX = 640, kSiteAccountY = 338;
constexpr int kRememberOkX = 1041, kRememberOkY = 143;

fs::path DataFolder(const TempHome& home) {
    const fs::path data = home.path() / "data" / "Lumoba";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all);
    return data;
}

std::unique_ptr<Process> StartBox(const TempHome& home, const Service& service) {
    auto box = std::make_unique<Process>(
        std::vector<std::string>{LumobaBoxPath().string()}, home.path() / "box.log",
        std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service.url()},
                                           {"G_MESSAGES_DEBUG", "all"}});
    if (!WaitForText(box->log(), "tab 0 placed at", 30s)) return nullptr;
    std::this_thread::sleep_for(1s);
    return box;
}

TEST(AccountLoginEndToEnd, SavedAccountSignsInByItself) {
    TempHome home;
    home.Apply();
    Service service(home);
    const std::string site = service.url() + "/games/site/";
    std::ofstream(DataFolder(home) / "accounts.xml")
        << R"({"accountGroups":[{"title":"最近添加帐号","children":[{"title":"萤火小镇","url":")"
        << site << R"(","userName":"firefly","password":"glow-42",)"
        << R"("pageUserId":"account","pagePasswordId":"password"}]},)"
        << R"({"title":"未分组帐号","children":[]}]})";
    auto box = StartBox(home, service);
    ASSERT_TRUE(box);
    Xdo("mousemove " + std::to_string(kAccountBoxX) + " " + std::to_string(kToolbarY) + " click 1");
    std::this_thread::sleep_for(1s);
    Xdo("mousemove " + std::to_string(kFirstAccountX) + " " + std::to_string(kFirstAccountY) +
        " click --repeat 2 --delay 80 1");

    // The page fills the form, presses Enter and the site greets the signed-in user.
    auto log = WaitForText(box->log(), "tab 6 title: 萤火小镇 - 已登录", 40s);
    ASSERT_TRUE(log) << "the account's page never signed in";
    EXPECT_NE(log->find("tab 6: the account's inputs were filled"), std::string::npos);
    // A signed-in page is not offered for saving again.
    EXPECT_EQ(log->find("remember bar: shown"), std::string::npos);
    Screenshot("account-login-signed-in.png");
}

TEST(AccountLoginEndToEnd, LoginTypedByHandIsRememberedAsAnAccount) {
    TempHome home;
    home.Apply();
    Service service(home);
    const std::string site = service.url() + "/games/site/";
    const fs::path accounts = DataFolder(home) / "accounts.xml";
    auto box = StartBox(home, service);
    ASSERT_TRUE(box);
    EnterAddress(site);
    ASSERT_TRUE(WaitForText(box->log(), "title: 萤火小镇 - 登录", 30s));
    std::this_thread::sleep_for(1s);
    Screenshot("account-login-site.png");

    Click(kSiteAccountX, kSiteAccountY);
    std::this_thread::sleep_for(300ms);
    Xdo("type --delay 20 'moth-77'");
    Xdo("key --clearmodifiers Tab");
    Xdo("type --delay 20 'lantern-9'");
    Xdo("key --clearmodifiers Return");

    auto log = WaitForText(box->log(), "remember bar: shown for tab", 30s);
    ASSERT_TRUE(log) << "the typed login was not offered";
    ASSERT_TRUE(WaitForText(box->log(), "title: 萤火小镇 - 已登录", 30s));
    std::this_thread::sleep_for(1s);
    Screenshot("remember_bar.png");

    Click(kRememberOkX, kRememberOkY);
    ASSERT_TRUE(WaitForText(box->log(), "remember bar: the account was added", 30s));
    // The folder's local copy holds the new account with the site's fields.
    std::string saved;
    for (int i = 0; i < 50 && saved.find("moth-77") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        saved = ReadFileText(accounts);
    }
    EXPECT_NE(saved.find("\"userName\" : \"moth-77\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"password\" : \"lantern-9\""), std::string::npos);
    EXPECT_NE(saved.find("\"pageUserId\" : \"account\""), std::string::npos);
    EXPECT_NE(saved.find("\"pagePasswordId\" : \"password\""), std::string::npos);
    EXPECT_NE(saved.find("\"url\" : \"" + site + "\""), std::string::npos);
    // ... and the panel shows it.
    Xdo("mousemove " + std::to_string(kAccountBoxX) + " " + std::to_string(kToolbarY) + " click 1");
    std::this_thread::sleep_for(1s);
    Screenshot("account-login-remembered.png");
}

}  // namespace
