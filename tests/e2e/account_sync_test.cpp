// The account folder and the reference service end to end: accounts and a group
// that another client of the same user stored on the service appear in the
// panel after sign-in; a group and an account added in the program reach the
// service with their ids; deleting a group moves its accounts to "未分组帐号" in
// the program and on the service; an account remembered while signed out stays
// over a restart and reaches the service after sign-in.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/service_users.h"

using namespace Lumoba;
using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Screen positions: the main window (1120 x 720) and the dialogs are centred on
// the 1280 x 800 screen.
constexpr const char* kSignInArea = "945 64";    // "登录" in the title bar
constexpr const char* kAccountEdit = "620 343";  // the login dialog
constexpr const char* kPasswordEdit = "620 393";
constexpr const char* kLoginBtn = "640 478";
constexpr const char* kAccountBox = "1075 103";  // the toolbar's account folder button
// The panel's rows (the first group's row, then 32 px a group and 30 px an
// account further down) and their tool buttons.
constexpr const char* kFirstGroupAdd = "270 287";   // "addGroup" of "最近添加帐号"
constexpr const char* kFifthRowDelete = "315 411";  // "deleteGroup" of the row at 411
constexpr const char* kMessageBoxOk = "678 467";    // the question's OK

constexpr const char* kUser = "sync_player";
constexpr const char* kPassword = "sync-secret9";

// The main window's handle, read from the command line of a tab's browser process
// ("h:<window>") of the program `box` ("p:<box>"): other tests' programs may run
// beside this one.
Platform::HWND FrameWindow(pid_t box) {
    for (pid_t pid : FindProcesses("p:" + std::to_string(box) + " ")) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        const std::string line(std::istreambuf_iterator<char>(in), {});
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = line.find('\0', at);
            const std::string token = line.substr(at, end - at);
            if (token.rfind("h:", 0) == 0) return std::stoull(token.substr(2));
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return 0;
}

// A change request as the panel and its dialogs send it (copy-data 1033); true
// when the main window took it.
bool SendChange(Platform::HWND frame, int operation, int tag, const std::string& json) {
    const std::uint64_t dwData = (static_cast<std::uint64_t>(tag) << 8) | operation;
    Platform::LRESULT result = 0;
    return Platform::SendCopyDataTimeout(frame, Protocol::CD_ACCOUNT_CHANGE, dwData, json,
                                         Platform::SMTO_NORMAL, 30000, &result) != 0;
}

// A group's account titles in name order (the two sides order them differently).
std::string Children(const Json::Value& group) {
    std::vector<std::string> titles;
    for (const Json::Value& a : group["children"]) titles.push_back(a["title"].asString());
    std::sort(titles.begin(), titles.end());
    std::string text;
    for (const std::string& t : titles) text += " " + t;
    return text;
}

// The service's tree of the user as "group: account account | group: ...".
std::string ServiceShape(const std::string& service, std::int64_t user) {
    const auto tree = CallServiceRouter(service, "account.get", user, {});
    if (!tree || !(*tree)["accountGroups"].isArray()) return "<no tree>";
    std::string shape;
    for (const Json::Value& g : (*tree)["accountGroups"]) {
        shape += (shape.empty() ? "" : " | ") + g["title"].asString() + ":";
        shape += Children(g);
    }
    return shape;
}

// The same of the program's local copy.
std::string LocalShape(const fs::path& accountsFile) {
    const auto tree = Platform::ParseJson(ReadFileText(accountsFile));
    if (!tree || !(*tree)["accountGroups"].isArray()) return "<no tree>";
    std::string shape;
    for (const Json::Value& g : (*tree)["accountGroups"]) {
        shape += (shape.empty() ? "" : " | ") + g["title"].asString() + ":";
        shape += Children(g);
    }
    return shape;
}

// Waits until `shape()` equals `expected`; the last value seen.
template <typename F>
std::string WaitForShape(F shape, const std::string& expected, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string seen = shape();
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
        seen = shape();
    }
    return seen;
}

// The record titled `title` in the local copy.
Json::Value LocalRecord(const fs::path& accountsFile, const std::string& title) {
    const auto tree = Platform::ParseJson(ReadFileText(accountsFile));
    if (!tree) return {};
    for (const Json::Value& g : (*tree)["accountGroups"]) {
        if (g["title"].asString() == title) return g;
        for (const Json::Value& a : g["children"])
            if (a["title"].asString() == title) return a;
    }
    return {};
}

TEST(AccountSyncEndToEnd, TheServiceTreeAppearsAndChangesReachTheService) {
    TempHome home;
    home.Apply();
    Service service(home);
    std::string reply;
    const std::int64_t user = RegisterServiceUser(service.url(), kUser, kPassword, "同步", &reply);
    ASSERT_GT(user, 0) << reply;

    // Another client of the user stores a group with an account, and an ungrouped one.
    const auto group =
        CallServiceRouter(service.url(), "accountGroup.save", user, {{"title", "三国"}});
    ASSERT_TRUE(group && (*group)["accountGroupId"].isIntegral());
    const std::string groupId = std::to_string((*group)["accountGroupId"].asInt64());
    const std::string site = service.url() + "/games/site/";
    for (const auto& [title, groupParameter] :
         {std::pair{"赵云", groupId}, std::pair{"Farm main", std::string()}}) {
        std::map<std::string, std::string> plain;
        if (!groupParameter.empty()) plain["accountGroupId"] = groupParameter;
        const auto saved = CallServiceRouter(service.url(), "account.save", user,
                                             {{"title", title},
                                              {"url", site},
                                              {"userName", "u-" + std::string(title)},
                                              {"password", "p"},
                                              {"pageUserId", "account"},
                                              {"pagePasswordId", "password"}},
                                             plain);
        ASSERT_TRUE(saved && (*saved)["accountChildId"].isIntegral());
    }
    ASSERT_EQ(ServiceShape(service.url(), user),
              "最近添加帐号: | 未分组帐号: Farm main | 三国: 赵云");

    const fs::path accounts = home.path() / "data" / "Lumoba" / "accounts.xml";
    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(WaitForText(box.log(), "placed at", 60s)) << ReadFileText(box.log());
    ClickAt(kSignInArea);
    ASSERT_TRUE(WaitForText(box.log(), "sign-in: login dialog shown", 30s));
    ASSERT_NE(WaitForWindow("登录"), 0u) << "the login dialog did not show";
    ReplaceText(kAccountEdit, kUser);
    ReplaceText(kPasswordEdit, kPassword);
    ClickAt(kLoginBtn);
    ASSERT_TRUE(WaitForText(box.log(), std::string("main frame: signed in as ") + kUser, 30s))
        << ReadFileText(box.log());

    // The service's tree replaces the local one.
    EXPECT_EQ(WaitForShape([&] { return LocalShape(accounts); },
                           "最近添加帐号: | 未分组帐号: Farm main | 三国: 赵云", 30s),
              "最近添加帐号: | 未分组帐号: Farm main | 三国: 赵云");
    ClickAt(kAccountBox);
    ASSERT_TRUE(WaitForText(box.log(), "account folder: shown", 30s)) << ReadFileText(box.log());
    Screenshot("account_panel.png");

    // A group added with the panel's add-group dialog, and an account added as the
    // remember prompt does, reach the service; the service's ids come back into
    // the local records.
    ClickAt(kFirstGroupAdd);
    const XWindow addGroup = WaitForWindow("AddAccountGroup");
    // Modal: it takes the keys that the main window under the pointer gets.
    ASSERT_NE(addGroup, 0u) << "the add-group dialog did not show";
    Screenshot("account_panel_add_group.png");
    Xdo("type --delay 40 'Raid team'");
    Xdo("key --clearmodifiers Return");
    // The dialog has gone before the account is added beside it.
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         !XdoOutput("search --onlyvisible --name '^AddAccountGroup$'").empty() &&
         std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    const Platform::HWND frame = FrameWindow(box.pid());
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(SendChange(frame, Protocol::kAccountOpAddAccount, 0,
                           R"({"url":")" + site +
                               R"(","title":"小号","userName":"xiao","password":"px",)"
                               R"("pageUserId":"account","pagePasswordId":"password"})"))
        << ReadFileText(box.log());
    const std::string added =
        "最近添加帐号: | 未分组帐号: Farm main 小号 | 三国: 赵云 | Raid team:";
    EXPECT_EQ(WaitForShape([&] { return ServiceShape(service.url(), user); }, added, 30s), added);
    EXPECT_EQ(WaitForShape([&] { return LocalShape(accounts); }, added, 30s), added);
    const auto withIds = [&] {
        return LocalRecord(accounts, "小号")["accountChildId"].isIntegral() &&
                       LocalRecord(accounts, "Raid team")["accountGroupId"].isIntegral()
                   ? std::string("ids")
                   : std::string("no ids");
    };
    EXPECT_EQ(WaitForShape(withIds, "ids", 30s), "ids");
    std::this_thread::sleep_for(500ms);
    Screenshot("account_panel_added.png");

    // Deleting "三国" with its row's button and the question's OK moves 赵云 to
    // the ungrouped accounts on both sides.
    ClickAt(kFifthRowDelete);
    std::this_thread::sleep_for(1s);
    Screenshot("account_panel_delete_question.png");
    ClickAt(kMessageBoxOk);
    const std::string deleted = "最近添加帐号: | 未分组帐号: Farm main 小号 赵云 | Raid team:";
    EXPECT_EQ(WaitForShape([&] { return ServiceShape(service.url(), user); }, deleted, 30s),
              deleted);
    EXPECT_EQ(WaitForShape([&] { return LocalShape(accounts); }, deleted, 30s), deleted);
    std::this_thread::sleep_for(500ms);
    Screenshot("account_panel_deleted.png");

    box.Signal(SIGTERM);
    EXPECT_TRUE(box.Wait(20s).has_value());
}

TEST(AccountSyncEndToEnd, AnAccountRememberedSignedOutReachesTheServiceAfterSignIn) {
    TempHome home;
    home.Apply();
    Service service(home);
    std::string reply;
    const std::int64_t user = RegisterServiceUser(service.url(), kUser, kPassword, "同步", &reply);
    ASSERT_GT(user, 0) << reply;
    const fs::path accounts = home.path() / "data" / "Lumoba" / "accounts.xml";
    const std::string site = service.url() + "/games/site/";
    const std::map<std::string, std::string> env = {{"LUMOBA_SERVICE_URL", service.url()},
                                                    {"G_MESSAGES_DEBUG", "all"}};
    {
        // Signed out, the remember prompt saves an account: it is kept on disk.
        Process box({LumobaBoxPath().string()}, home.path() / "box1.log", env);
        ASSERT_TRUE(WaitForText(box.log(), "placed at", 60s)) << ReadFileText(box.log());
        Platform::HWND frame = 0;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((frame = FrameWindow(box.pid())) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200ms);
        ASSERT_NE(frame, 0u);
        SendChange(frame, Protocol::kAccountOpAddAccount, 0,
                   R"({"url":")" + site +
                       R"(","title":"离线号","userName":"offline","password":"po",)"
                       R"("pageUserId":"account","pagePasswordId":"password"})");
        EXPECT_EQ(WaitForShape([&] { return LocalShape(accounts); },
                               "最近添加帐号: | 未分组帐号: 离线号", 20s),
                  "最近添加帐号: | 未分组帐号: 离线号");
        box.Signal(SIGTERM);
        EXPECT_TRUE(box.Wait(60s).has_value());
    }
    EXPECT_EQ(ServiceShape(service.url(), user), "最近添加帐号: | 未分组帐号:");

    // The next start signs in: the account reaches the service, and the local
    // record takes the service's id.
    Process box({LumobaBoxPath().string()}, home.path() / "box2.log", env);
    ASSERT_TRUE(WaitForText(box.log(), "placed at", 60s)) << ReadFileText(box.log());
    ClickAt(kSignInArea);
    ASSERT_TRUE(WaitForText(box.log(), "sign-in: login dialog shown", 30s));
    ASSERT_NE(WaitForWindow("登录"), 0u) << "the login dialog did not show";
    ReplaceText(kAccountEdit, kUser);
    ReplaceText(kPasswordEdit, kPassword);
    ClickAt(kLoginBtn);
    ASSERT_TRUE(WaitForText(box.log(), std::string("main frame: signed in as ") + kUser, 30s))
        << ReadFileText(box.log());
    const std::string expected = "最近添加帐号: | 未分组帐号: 离线号";
    EXPECT_EQ(WaitForShape([&] { return ServiceShape(service.url(), user); }, expected, 30s),
              expected);
    const auto saved = [&] {
        return LocalRecord(accounts, "离线号")["accountChildId"].isIntegral() ? std::string("id")
                                                                              : std::string("none");
    };
    EXPECT_EQ(WaitForShape(saved, "id", 20s), "id");
    EXPECT_EQ(LocalShape(accounts), expected);
    EXPECT_EQ(ReadFileText(accounts).find("local"), std::string::npos);
    ClickAt(kAccountBox);
    ASSERT_TRUE(WaitForText(box.log(), "account folder: shown", 30s)) << ReadFileText(box.log());
    Screenshot("account_panel_after_offline_sign_in.png");

    box.Signal(SIGTERM);
    EXPECT_TRUE(box.Wait(60s).has_value());
}

}  // namespace
