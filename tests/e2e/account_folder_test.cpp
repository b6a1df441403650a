// The account folder end to end: a saved account of the reference service's
// game site, shown in the real main window's panel and opened with a double
// click, becomes a new tab of that site whose browser process never carries the
// password on its command line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Screen positions in the restored, centred 1120 x 720 main window: the
// toolbar's account folder button and the first account row of the panel.
constexpr int kAccountBoxX = 1075;
constexpr int kFirstAccountX = 170, kFirstAccountY = 351;

TEST(AccountFolderEndToEnd, SavedAccountOpensItsSiteWithoutThePasswordOnACommandLine) {
    TempHome home;
    home.Apply();
    Service service(home);
    const std::string site = service.url() + "/games/site/";
    const std::string password = "pw-" + std::to_string(::getpid()) + "-never-argv";
    const fs::path data = home.path() / "data" / "Lumoba";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all);
    std::ofstream(data / "accounts.xml")
        << R"({"accountGroups":[{"title":"最近添加帐号","children":[{"title":"Demo game","url":")"
        << site << R"(","userName":"alice","password":")" << password
        << R"(","pageUserId":"account","pagePasswordId":"password"}]},)"
        << R"({"title":"未分组帐号","children":[]}]})";

    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(WaitForText(box.log(), "tab 0 placed at", 30s));
    std::this_thread::sleep_for(1s);
    Xdo("mousemove " + std::to_string(kAccountBoxX) + " " + std::to_string(kToolbarY) + " click 1");
    std::this_thread::sleep_for(1s);
    Screenshot("account-folder-panel.png");
    Xdo("mousemove " + std::to_string(kFirstAccountX) + " " + std::to_string(kFirstAccountY) +
        " click --repeat 2 --delay 80 1");

    auto log = WaitForText(box.log(), "address \"" + site + "\"", 30s);
    ASSERT_TRUE(log) << "the account's tab never showed its site";
    EXPECT_NE(log->find("tab 6 registered"), std::string::npos);
    // The account's browser process runs, started with the site's address ...
    EXPECT_FALSE(FindProcesses(site).empty());
    // ... and no process has the password on its command line.
    EXPECT_TRUE(FindProcesses(password).empty());
    Screenshot("account-folder-opened.png");
}

}  // namespace
