// Favorites end to end: the page's add-to-favourites shortcut asks for a name and
// writes the page into the favourites folder; the panel's import button brings in
// the bookmarks of the user's other browsers (a Firefox profile and a Chromium
// profile made here) and the favorites page shows them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Screen positions in the restored, centred 1120 x 720 main window.
constexpr const char* kPageArea = "760 620";
constexpr const char* kAccountBox = "1075 103";      // the toolbar's account folder button
constexpr const char* kFavoritesOption = "267 179";  // "收藏网页"
constexpr const char* kImportButton = "150 251";     // "导入浏览器收藏"
constexpr const char* kPromptName = "663 350";       // the add prompt's name field

// Ctrl+D as the add-favourite shortcut (modifier bits << 16 | key code).
constexpr int kCtrlD = (8 << 16) | 'D';

void MakeFirefoxProfile(const fs::path& home) {
    const fs::path firefox = home / ".mozilla" / "firefox";
    fs::create_directories(firefox / "e2e.default");
    std::ofstream(firefox / "profiles.ini")
        << "[Profile0]\nName=default\nIsRelative=1\nPath=e2e.default\nDefault=1\n";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((firefox / "e2e.default" / "places.sqlite").c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
        "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER,"
        " parent INTEGER, position INTEGER, title TEXT);"
        "INSERT INTO moz_places VALUES (1, 'https://fox.example/', 'Fox');"
        "INSERT INTO moz_bookmarks VALUES (1, 1, 1, 0, 0, 'Fox game');";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

void MakeChromiumProfile(const fs::path& config) {
    fs::create_directories(config / "chromium" / "Default");
    std::ofstream(config / "chromium" / "Default" / "Bookmarks") << R"({"roots": {
      "bookmark_bar": {"type": "folder", "children": [
        {"type": "url", "name": "Chrome game", "url": "https://chrome.example/play"}]},
      "other": {"type": "folder", "children": []}}, "version": 1})";
}

// Waits until `folder` holds a shortcut file; its path, or empty.
fs::path WaitForShortcut(const fs::path& folder, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".url") return it->path();
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

TEST(FavoritesEndToEnd, AddThePageWithItsShortcutAndImportOtherBrowsers) {
    TempHome home;
    home.Apply();
    Service service(home);
    const fs::path data = home.path() / "data" / "Lumoba";
    fs::create_directories(data);
    std::ofstream(data / "settings.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><settings><int><addFovoritesKey>"
        << kCtrlD << "</addFovoritesKey></int></settings></user>";
    MakeFirefoxProfile(home.path());
    MakeChromiumProfile(home.path() / "config");

    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(WaitForText(box.log(), "placed at", 60s)) << ReadFileText(box.log());

    // The shortcut in a page of the service's game site: the prompt starts with
    // the page's title; Enter keeps it. The address opens in a new tab (the home
    // tab is current), whose process may take a while on a loaded machine: the page
    // is clicked once that tab shows the site and is current, so the click and the
    // key reach it, not the home page.
    const std::string site = service.url() + "/games/site/";
    EnterAddress(site);
    const std::string committed = "navigation complete: " + site;
    const auto log = WaitForText(box.log(), committed, 60s);
    ASSERT_TRUE(log) << ReadFileText(box.log());
    // "... tab N navigation complete: SITE": the new tab's id.
    const std::size_t at = log->find(committed);
    const std::size_t lineStart = log->rfind('\n', at) + 1;  // npos + 1 is 0
    std::smatch m;
    const std::string line = log->substr(lineStart, at - lineStart);
    ASSERT_TRUE(std::regex_search(line, m, std::regex("tab ([0-9]+) $"))) << line;
    const std::string tab = "tab " + m[1].str();
    ASSERT_TRUE(WaitForText(box.log(), tab + " selected\n", 30s)) << ReadFileText(box.log());
    ASSERT_TRUE(WaitForText(box.log(), tab + " placed at", 30s)) << ReadFileText(box.log());
    ClickAt(kPageArea);
    Xdo("key --clearmodifiers ctrl+d");
    ASSERT_TRUE(WaitForText(box.log(), "favorites: asking where to keep " + site, 30s))
        << ReadFileText(box.log());
    const XWindow prompt = WaitForWindow("AddFavorite");
    ASSERT_NE(prompt, 0u) << "the add prompt did not show";
    Screenshot("favorites_add_prompt.png");
    ClickAt(kPromptName);  // the page had the keyboard; the prompt takes it
    ASSERT_TRUE(WaitForFocus(prompt)) << "the add prompt did not get the keyboard";
    Xdo("key --clearmodifiers Return");
    const fs::path added = WaitForShortcut(data / "favorites", 30s);
    ASSERT_FALSE(added.empty()) << ReadFileText(box.log());
    EXPECT_NE(ReadFileText(added).find("URL=" + site), std::string::npos) << ReadFileText(added);

    // The import button: one group per browser.
    ClickAt(kAccountBox);
    ASSERT_TRUE(WaitForText(box.log(), "account folder: shown", 30s)) << ReadFileText(box.log());
    ClickAt(kFavoritesOption);
    ClickAt(kImportButton);
    ASSERT_TRUE(WaitForText(box.log(), "favorites: imported 2 bookmarks from 2 sources", 30s))
        << ReadFileText(box.log());
    std::this_thread::sleep_for(1s);
    Screenshot("favorites_imported.png");
    Xdo("key --clearmodifiers Return");  // the notice's OK
    EXPECT_NE(ReadFileText(data / "favorites" / "Firefox" / "Fox game.url")
                  .find("URL=https://fox.example/"),
              std::string::npos);
    EXPECT_NE(ReadFileText(data / "favorites" / "Chromium" / "Chrome game.url")
                  .find("URL=https://chrome.example/play"),
              std::string::npos);
    std::this_thread::sleep_for(1s);
    Screenshot("favorites_page.png");

    box.Signal(SIGTERM);
    EXPECT_TRUE(box.Wait(20s).has_value());
}

}  // namespace
