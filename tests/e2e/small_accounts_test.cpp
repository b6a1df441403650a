// Small accounts end to end: the reference service's game site in two small-account
// tabs side by side (split screen), signed in by hand as two different users at
// the same time, while the ordinary tabs of the same site stay signed out. Closing
// a small account and opening slot 1 again finds its sign-in. Who is signed in
// where is read from each session's own cookie store and asked of the site.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Screen positions of the restored, centred 1120 x 720 window on the 1280 x 800
// screen: the tab buttons (left strip from the home tab on; the right strip's
// first), the tab menu's "开小号" (the sixth entry, the menu opening at the
// pointer), and the game site's account field in the left and the right page.
constexpr int kTabY = 66;
// With two buttons in the left strip (home, tab 6) and with three:
constexpr int kTab6OfTwoX = 390, kTab6OfThreeX = 300, kTab8OfThreeX = 410, kLeftPlusX = 494;
constexpr int kRightFirstTabX = 600;
constexpr int kMenuEntryDx = 60, kOpenSmallDy = 4 + 5 * 33 + 16;
constexpr int kLeftFieldX = 360, kRightFieldX = 915, kFieldY = 338;

const char* const kSignedOut = "萤火小镇 - 登录";
const char* const kSignedIn = "萤火小镇 - 已登录";

class SmallAccountsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        site_ = service_->url() + "/games/site/";
        // Split screen on Ctrl+Shift+K.
        fs::create_directories(data_);
        std::ofstream(data_ / "settings.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><settings><int>"
               "<splitScreenKey>786507</splitScreenKey></int></settings></user>";
    }

    bool Logged(const std::string& text, std::chrono::milliseconds t = 20s) {
        return WaitForText(box_->log(), text, t).has_value();
    }

    // The last title tab `tab` reported.
    std::string LastTitle(int tab) {
        const std::string log = ReadFileText(box_->log());
        const std::regex line("tab " + std::to_string(tab) + " title: ([^\n]*)");
        std::string last;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            last = (*it)[1].str();
        return last;
    }

    // Waits until tab `tab`'s title is `title`; the last title seen otherwise.
    std::string WaitTitle(int tab, const std::string& title, std::chrono::milliseconds t = 20s) {
        const auto end = std::chrono::steady_clock::now() + t;
        std::string last;
        while (std::chrono::steady_clock::now() < end) {
            last = LastTitle(tab);
            if (last == title) return last;
            std::this_thread::sleep_for(100ms);
        }
        return last;
    }

    // "开小号" from the tab menu of the button at (x, kTabY).
    void OpenSmallFromTabAt(int x) {
        Xdo("mousemove " + std::to_string(x) + " " + std::to_string(kTabY) + " click 3");
        std::this_thread::sleep_for(700ms);
        Click(x + kMenuEntryDx, kTabY + kOpenSmallDy);
    }

    // Signs in on the site's form whose account field is at (x, kFieldY), ticking
    // "记住我".
    void SignInAt(int x, const std::string& name, const std::string& password) {
        Click(x, kFieldY);
        std::this_thread::sleep_for(300ms);
        Xdo("type --delay 30 " + ShellQuote(name));
        Xdo("key Tab");
        Xdo("type --delay 30 " + ShellQuote(password));
        Xdo("key Tab space shift+Tab Return");
    }

    // The site's session cookie in a cookie store, empty when it holds none.
    static std::string SiteCookie(const fs::path& store) {
        sqlite3* db = nullptr;
        std::string value;
        if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT value FROM moz_cookies WHERE name='demo_session'",
                                   -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return value;
    }

    // Whom the site greets for this session cookie; empty when nobody.
    std::string SignedInUser(const std::string& cookie) {
        if (cookie.empty()) return {};
        std::string body;
        try {
            const Poco::URI uri(site_);
            Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
            session.setTimeout(Poco::Timespan(10, 0));
            Poco::Net::HTTPRequest request("GET", uri.getPath());
            request.set("Cookie", "demo_session=" + cookie);
            session.sendRequest(request);
            Poco::Net::HTTPResponse response;
            Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
        std::smatch m;
        return std::regex_search(body, m, std::regex("欢迎回来，<b>([^<]*)</b>")) ? m[1].str() : "";
    }

    fs::path SlotStore(int slot) const {
        return data_ / "small-accounts" / std::to_string(slot) / "web" / "cookies.sqlite";
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::string site_;
    fs::path data_ = home_.path() / "data" / "Lumoba";
    std::unique_ptr<Process> box_;
};

TEST_F(SmallAccountsTest, TwoSmallAccountsOfOneSiteAreSignedInAsTwoUsersAtOnce) {
    box_ = std::make_unique<Process>(
        std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
        std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                           {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(Logged("tab 0 selected", 30s));
    std::this_thread::sleep_for(1s);

    // Ordinary tabs of the site: tab 6 on the left, tab 7 on the right.
    EnterAddress(site_);
    ASSERT_TRUE(Logged("tab 6 registered"));
    ASSERT_EQ(WaitTitle(6, kSignedOut), kSignedOut);
    Xdo("key ctrl+shift+k");
    ASSERT_TRUE(Logged("split screen on"));
    ASSERT_TRUE(Logged("tab 7 registered"));
    std::this_thread::sleep_for(500ms);
    EnterAddress(site_);
    ASSERT_EQ(WaitTitle(7, kSignedOut), kSignedOut);

    // Slot 1 from the left tab, slot 2 from the right one: both signed out.
    OpenSmallFromTabAt(kTab6OfTwoX);
    ASSERT_TRUE(Logged("small account 1 opened for tab 6"));
    ASSERT_TRUE(Logged("tab 8 registered"));
    ASSERT_EQ(WaitTitle(8, kSignedOut), kSignedOut);
    SignInAt(kLeftFieldX, "alice", "pw-alice");
    ASSERT_EQ(WaitTitle(8, kSignedIn), kSignedIn);
    OpenSmallFromTabAt(kRightFirstTabX);
    ASSERT_TRUE(Logged("small account 2 opened for tab 7"));
    ASSERT_TRUE(Logged("tab 9 registered"));
    ASSERT_EQ(WaitTitle(9, kSignedOut), kSignedOut) << "slot 2 saw slot 1's sign-in";
    SignInAt(kRightFieldX, "bob", "pw-bob");
    ASSERT_EQ(WaitTitle(9, kSignedIn), kSignedIn);
    std::this_thread::sleep_for(1s);
    Screenshot("small_accounts.png");

    // Each slot's own store holds its user's session; the shared store none.
    EXPECT_EQ(SignedInUser(SiteCookie(SlotStore(1))), "alice");
    EXPECT_EQ(SignedInUser(SiteCookie(SlotStore(2))), "bob");
    EXPECT_EQ(SiteCookie(data_ / "web" / "cookies.sqlite"), "");
    for (const fs::path& dir :
         {data_ / "small-accounts", data_ / "small-accounts" / "1",
          data_ / "small-accounts" / "1" / "web", data_ / "small-accounts" / "2" / "web-cache"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }

    // Slot 1 closed (tab menu, 关闭当前标签); an ordinary tab opened now is signed out.
    Xdo("mousemove " + std::to_string(kTab8OfThreeX) + " " + std::to_string(kTabY) + " click 3");
    std::this_thread::sleep_for(700ms);
    Click(kTab8OfThreeX + kMenuEntryDx, kTabY + 4 + 16);
    ASSERT_TRUE(Logged("tab 8 closed"));
    std::this_thread::sleep_for(500ms);
    Click(kLeftPlusX, kTabY);
    ASSERT_TRUE(Logged("tab 10 registered"));
    std::this_thread::sleep_for(500ms);
    EnterAddress(site_);
    EXPECT_EQ(WaitTitle(10, kSignedOut), kSignedOut) << "an ordinary tab saw a small account's";

    // Slot 1 opened again: still alice's.
    OpenSmallFromTabAt(kTab6OfThreeX);
    ASSERT_TRUE(Logged("tab 11: small-account session 1"));
    ASSERT_TRUE(Logged("tab 11 registered"));
    EXPECT_EQ(WaitTitle(11, kSignedIn), kSignedIn);
    std::this_thread::sleep_for(1s);
    Screenshot("small_accounts_reopened.png");
    EXPECT_TRUE(box_->Wait(0ms) == std::nullopt) << "the main process went away";
}

}  // namespace
