// Where the address bar's rows find their icons: history rows by the page's host,
// game rows in the icon folder under a name that stays inside it; page icons
// kept across starts.
#include <Poco/DigestEngine.h>
#include <Poco/SHA1Engine.h>
#include <gtest/gtest.h>

#include <fstream>

#include "addressbar/game_icon_download.h"
#include "addressbar/history_icons.h"
#include "addressbar/url_history.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::AddressBar {
namespace {

class IconsTest : public Testing::TempXdgFolder {};

TEST_F(IconsTest, HistoryRowsUseTheIconOfTheirHost) {
    HistoryIcons icons(root_);
    icons.NoteTabIcon("http://games.example:8080/a/b?c=1", "/cache/one.png");
    EXPECT_EQ(icons.IconFor("http://games.example:8080/other"), "/cache/one.png");
    EXPECT_EQ(icons.IconFor("http://user@games.example:8080/"), "/cache/one.png");
    EXPECT_EQ(icons.IconFor("games.example:8080/x"), "/cache/one.png");  // no scheme
    EXPECT_EQ(icons.IconFor("http://games.example/"), "");               // another port
    EXPECT_EQ(icons.IconFor("https://games.example:8080/"), "");         // another scheme
    EXPECT_EQ(icons.IconFor("lumoba://home"), "");
    EXPECT_EQ(icons.IconFor("http://[::1"), "");

    // The host's /favicon.ico in the browser's icon cache (named by its SHA-1).
    Poco::SHA1Engine sha1;
    sha1.update(std::string("http://cached.example/favicon.ico"));
    const auto cached = root_ / (Poco::DigestEngine::digestToHex(sha1.digest()) + ".ico");
    EXPECT_EQ(icons.IconFor("http://cached.example/page"), "");
    std::ofstream(cached) << "icon";
    EXPECT_EQ(icons.IconFor("http://cached.example/page"), cached.string());
}

TEST_F(IconsTest, GameIconNamesStayInTheIconFolder) {
    const std::filesystem::path folder = "/icons";
    struct Case {
        std::string name;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"方块飞船", "/icons/方块飞船.gif"},
        {"../../etc/passwd", "/icons/_.._.._etc_passwd.gif"},
        {"a/b\\c", "/icons/a_b_c.gif"},
        {".hidden", "/icons/_.hidden.gif"},
        {"", "/icons/_.gif"},
        {std::string("nul\0byte", 8), "/icons/nul_byte.gif"},
    };
    for (const Case& c : cases) EXPECT_EQ(GameIconPath(folder, c.name).string(), c.file) << c.name;
    // Long names are cut at a character.
    std::string longName;
    for (int i = 0; i < 60; ++i) longName += "游";
    const std::string file = GameIconPath(folder, longName).filename().string();
    EXPECT_LE(file.size(), 100u + 4);
    EXPECT_EQ(file.substr(file.size() - 4), ".gif");
    EXPECT_EQ((file.size() - 4) % 3, 0u);
}

}  // namespace
}  // namespace Lumoba::AddressBar

namespace Lumoba::AddressBar {
namespace {

// Icons reported in one run are found again after the history is reopened: the
// page's own first, else its host's; a file that is gone or a deleted row's
// address no longer gives one.
TEST_F(IconsTest, PageIconsAreFoundAfterTheHistoryIsReopened) {
    const auto db = root_ / "url.db";
    const auto one = root_ / "one.png", two = root_ / "two.png";
    std::ofstream(one) << "1";
    std::ofstream(two) << "2";
    {
        UrlHistory history(db);
        history.Initialise();
        ASSERT_NE(history.IconTable(), nullptr);
        ASSERT_TRUE(history.RecordVisit(6, "http://games.example/one", "One"));
        HistoryIcons icons(root_ / "cache");
        icons.SetTable(history.IconTable());
        icons.NoteTabIcon("http://games.example/one", one.string());
        icons.NoteTabIcon("http://games.example/two", two.string());
    }
    UrlHistory history(db);
    history.Initialise();
    HistoryIcons icons(root_ / "cache");
    icons.SetTable(history.IconTable());
    struct Case {
        std::string page;
        std::string icon;
    };
    const std::vector<Case> cases = {
        {"http://games.example/one", one.string()},
        {"http://games.example/two", two.string()},
        {"http://games.example/three", two.string()},  // the host's last
        {"http://other.example/one", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(icons.IconFor(c.page), c.icon) << c.page;

    // Deleting the row forgets its page's icon; the host's stays.
    ASSERT_TRUE(history.DeleteEntry("http://games.example/one", "One"));
    EXPECT_EQ(icons.IconFor("http://games.example/one"), two.string());
    std::filesystem::remove(two);
    EXPECT_EQ(icons.IconFor("http://games.example/two"), "");
    // A stored value that is not an absolute file path is not used.
    ASSERT_TRUE(history.IconTable()->Remember("http://rel.example", "one.png"));
    EXPECT_EQ(icons.IconFor("http://rel.example/x"), "");
    EXPECT_EQ(std::filesystem::status(db).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace Lumoba::AddressBar
