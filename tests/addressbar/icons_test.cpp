// Where the address bar's rows find their icons: history rows by the page's host,
// game rows in the icon folder under a name that stays inside it.
#include <Poco/DigestEngine.h>
#include <Poco/SHA1Engine.h>
#include <gtest/gtest.h>

#include <fstream>

#include "addressbar/game_icon_download.h"
#include "addressbar/history_icons.h"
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
