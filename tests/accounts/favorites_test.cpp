// The favorites page: which files and folders of the favourites folder become
// rows and in which order, shortcut files read and written, and the bookmarks
// of other browsers read from their files (a small places.sqlite and a
// "Bookmarks" JSON made here) and imported as groups.
#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "accounts/browser_bookmarks.h"
#include "accounts/favorites_list.h"
#include "accounts/internet_shortcut.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Accounts {
namespace {

namespace fs = std::filesystem;

// Builds the smallest shortcut body the parser accepts: the section header and one URL line, each
// ended by CR LF.
std::string Shortcut(const std::string& url) { return "[InternetShortcut]\r\nURL=" + url + "\r\n"; }

// "g:title" for groups, "title=url" for favorites, in list order.
std::vector<std::string> Rows(const std::vector<AccountEntry>& list) {
    std::vector<std::string> rows;
    for (const AccountEntry& e : list) {
        // Group rows carry only their title and favorite rows carry title and address, so one
        // string per row checks kind, text and order together; tags and table titles are checked
        // apart.
        rows.push_back(e.kind == EntryKind::Group
                           ? "g:" + e.record["title"].asString()
                           : e.record["title"].asString() + "=" + e.record["url"].asString());
    }
    return rows;
}

// Only the permission bits are kept, so a regular file created with mode 0600 compares equal to
// 0600u; a path that cannot be stat'ed gives 0 instead of throwing.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Folder() sits inside the base fixture's temporary tree and is not created here, so a test that
// writes nothing sees it missing.
class FavoritesTest : public Testing::TempXdgFolder {
  protected:
    fs::path Folder() const { return File("favorites"); }
    // Parent folders are created first because WriteFile gets the full path, and a nested name
    // such as "Games/Old/D.url" needs both levels to exist.
    void Put(const std::string& relative, const std::string& content) {
        fs::create_directories((Folder() / relative).parent_path());
        WriteFile(Folder() / relative, content);
    }
};

TEST_F(FavoritesTest, ListsShortcutsThenSubFoldersDepthFirstAndSkipsWhatIsNoFavorite) {
    Put("b.url", Shortcut("http://b.example/"));
    Put("A.url", Shortcut("http://a.example/"));
    Put("Games/B.url", Shortcut("http://games.example/b"));
    Put("Games/Old/D.url", Shortcut("http://old.example/"));
    Put("Games/C.url", Shortcut("http://games.example/c"));
    Put("version 1.2/E.url", Shortcut("http://dotted.example/"));  // a dot: no group
    Put("README", "a file without a dot is no group");
    Put("notes.txt", "not a shortcut");
    Put(".url", Shortcut("http://no-name.example/"));
    Put("Upper.URL", Shortcut("http://case.example/"));  // the suffix's case counts
    Put("empty.url", "[InternetShortcut]\r\n");
    // A folder with no shortcuts still becomes a group row, as "g:Empty" in the expected list
    // shows.
    fs::create_directories(Folder() / "Empty");

    const std::vector<AccountEntry> list = BuildFavoritesList(Folder());
    // The first group holds the root's shortcuts (A before b), then each folder follows with its
    // own shortcuts before its subfolders. The skipped entries are the dotted folder, README,
    // notes.txt, the nameless ".url", "Upper.URL" and the shortcut without an address.
    EXPECT_EQ(Rows(list), (std::vector<std::string>{
                              "g:未分组网页", "A=http://a.example/", "b=http://b.example/",
                              "g:Empty", "g:Games", "B=http://games.example/b",
                              "C=http://games.example/c", "g:Old", "D=http://old.example/"}));
    // Tags are plain row positions from 0 to 8, with group rows counted like favorites.
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].tag, static_cast<int>(i));
    // A favorite's table title is its group's.
    EXPECT_EQ(list[1].title, "未分组网页");
    // Row 5 is "B" inside Games, so its table title is the folder name.
    EXPECT_EQ(list[5].title, "Games");
    // A nested folder's favorite takes the inner folder's own name, "Old", not a joined path.
    EXPECT_EQ(list[8].title, "Old");

    // One entry per group row, in the same order: the root for the first group, then Empty, Games
    // and Old. That puts Old at index 3 with its full nested path.
    const auto groups = FavoritesGroupFolders(Folder());
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].folder, Folder());
    EXPECT_EQ(groups[3].title, "Old");
    EXPECT_EQ(groups[3].folder, Folder() / "Games" / "Old");
}

// With the folder absent, the list is still the single default group row.
TEST_F(FavoritesTest, AMissingFolderOrALinkLoopGivesABoundedList) {
    EXPECT_EQ(Rows(BuildFavoritesList(Folder())), std::vector<std::string>{"g:未分组网页"});
    Put("Loop/A.url", Shortcut("http://a.example/"));
    // The link points back at the favourites root, so a walk that followed it would cycle forever;
    // the expected list shows the link gives no row at all.
    fs::create_directory_symlink(Folder(), Folder() / "Loop" / "Back");
    EXPECT_EQ(Rows(BuildFavoritesList(Folder())),
              (std::vector<std::string>{"g:未分组网页", "g:Loop", "A=http://a.example/"}));
}

// A null url means ParseShortcutUrl must return an empty optional for that text.
struct ParseCase {
    const char* text;
    const char* url;  // nullptr: none
};

TEST(ShortcutParse, ReadsTheUrlOfTheShortcutSectionOnly) {
    // Accepted: LF line endings, extra bytes before the header, header and key in any case, spaces
    // around key and value, and other sections or keys before the URL. Refused: a URL only in
    // another section, no URL key, an empty value, a control byte in the value, binary content and
    // empty text.
    const ParseCase cases[] = {
        {"[InternetShortcut]\r\nURL=http://a.example/\r\n", "http://a.example/"},
        {"[InternetShortcut]\nURL=http://a.example/", "http://a.example/"},
        {"\xEF\xBB\xBF[internetshortcut]\r\n  url = http://a.example/x?y=1  \r\n",
         "http://a.example/x?y=1"},
        {"[DEFAULT]\r\nBASEURL=http://base.example/\r\n[InternetShortcut]\r\nIconIndex=0\r\n"
         "URL=http://a.example/\r\n",
         "http://a.example/"},
        {"[Other]\r\nURL=http://other.example/\r\n", nullptr},
        {"[InternetShortcut]\r\nIconFile=x\r\n", nullptr},
        {"[InternetShortcut]\r\nURL=\r\n", nullptr},
        {"[InternetShortcut]\r\nURL=http://a.example/\x01x\r\n", nullptr},
        {"\x7f\x45LF\x02\x01\x01\0\0\0junk", nullptr},
        {"", nullptr},
    };
    for (const ParseCase& c : cases) {
        const auto url = ParseShortcutUrl(c.text);
        if (c.url) {
            // value_or turns a missing result into a readable mismatch instead of dereferencing an
            // empty optional.
            EXPECT_EQ(url.value_or("<none>"), c.url) << c.text;
        } else {
            EXPECT_FALSE(url) << c.text;
        }
    }
    // The address is 9 bytes longer than kMaxShortcutUrlBytes and is refused whole rather than
    // cut.
    EXPECT_FALSE(ParseShortcutUrl("[InternetShortcut]\nURL=http://a/" +
                                  std::string(kMaxShortcutUrlBytes, 'x')));
}

TEST(ShortcutNames, AreSafeBoundedFileNames) {
    // Slashes and backslashes become spaces, leading dots go, a name of only dots and spaces (or
    // nothing) gets the default name, tabs and newlines become spaces, an invalid byte becomes a
    // three-byte sequence and a trailing dot stays.
    const std::pair<std::string, std::string> cases[] = {
        {"My game", "My game"},
        {"a/b\\c", "a b c"},
        {"..hidden", "hidden"},
        {" . ", "未命名网页"},
        {"", "未命名网页"},
        {"tab\tand\nline", "tab and line"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"ends with dot.", "ends with dot."},
    };
    for (const auto& [title, name] : cases) EXPECT_EQ(FavoriteFileName(title), name) << title;

    std::string longTitle;
    // 100 characters of 3 bytes each make 300 bytes, more than the limit, so the name must be cut.
    for (int i = 0; i < 100; ++i) longTitle += "游";  // 3 bytes each
    const std::string cut = FavoriteFileName(longTitle);
    EXPECT_LE(cut.size(), kMaxFavoriteNameBytes);
    EXPECT_EQ(cut.size() % 3, 0u);  // never half a character
    // Group folder names turn the dot into an underscore, so a profile name cannot make a dotted
    // folder that the list would skip.
    EXPECT_EQ(FavoriteGroupFolderName("Firefox - abc.default"), "Firefox - abc_default");
}

TEST_F(FavoritesTest, WritesPrivateShortcutsAndNeverReplacesOne) {
    const fs::path games = Folder() / "Games";
    // The slash in the title becomes a space, and the missing Games folder is created by the
    // write.
    const auto first = WriteFavoriteShortcut(games, "A/game", "http://a.example/");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, games / "A game.url");
    EXPECT_EQ(ReadShortcutFile(*first).value_or(""), "http://a.example/");
    EXPECT_EQ(Mode(*first), 0600u);
    EXPECT_EQ(Mode(games), 0700u);

    // The same name again gets a " (2)" suffix; the next line shows the first file still holds its
    // own address.
    const auto second = WriteFavoriteShortcut(games, "A game", "http://other.example/");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, games / "A game (2).url");
    EXPECT_EQ(ReadShortcutFile(*first).value_or(""), "http://a.example/");

    // An address holding CR LF is refused, so it cannot add a second URL line to the file.
    EXPECT_FALSE(WriteFavoriteShortcut(games, "bad", "http://a.example/\r\nURL=http://evil/"));
    EXPECT_FALSE(WriteFavoriteShortcut(games, "empty", "  "));
    // Only the two written shortcuts are listed, so the refused writes left no file behind.
    EXPECT_EQ(Rows(BuildFavoritesList(Folder())),
              (std::vector<std::string>{"g:未分组网页", "g:Games", "A game=http://a.example/",
                                        "A game (2)=http://other.example/"}));
}

// ---- other browsers ----------------------------------------------------------------

void MakePlaces(const fs::path& file) {
    // The connector must be registered before a Session is opened with its KEY.
    Poco::Data::SQLite::Connector::registerConnector();
    fs::create_directories(file.parent_path());
    Poco::Data::Session s(Poco::Data::SQLite::Connector::KEY, file.string());
    using Poco::Data::Keywords::now;
    // Only the columns this test fills are created.
    s << "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT)", now;
    s << "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
         "parent INTEGER, position INTEGER, title TEXT)",
        now;
    // Rows 2 and 3 use schemes that the reader drops, so only places 1 and 4 can come out as
    // bookmarks.
    s << "INSERT INTO moz_places VALUES (1, 'https://game.example/', 'Game'), "
         "(2, 'place:sort=8', 'Recent'), (3, 'javascript:alert(1)', 'js'), "
         "(4, 'http://news.example/a', 'News')",
        now;
    // Row 1 is the folder (type 2) and the rest are its children. Position, not id, puts "My game"
    // (position 0) before the untitled News link (position 1).
    s << "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, 'menu'), "
         "(2, 1, 4, 1, 1, NULL), (3, 1, 1, 1, 0, 'My game'), (4, 1, 2, 1, 2, 'Recent'), "
         "(5, 1, 3, 1, 3, 'js')",
        now;
}

// Expected from this tree: Wiki, then Deep one from the nested folder. The file: link, the entry
// without an address and the empty "synced" folder add nothing, and the numeric name 5 gives an
// empty title.
constexpr const char* kChromiumBookmarks = R"({
  "checksum": "0", "version": 1,
  "roots": {
    "bookmark_bar": {"type": "folder", "name": "Bar", "children": [
      {"type": "url", "name": "Wiki", "url": "https://wiki.example/"},
      {"type": "folder", "name": "Deep", "children": [
        {"type": "url", "name": "Deep one", "url": "http://deep.example/"},
        {"type": "url", "name": "Files", "url": "file:///etc/passwd"}]}]},
    "other": {"type": "folder", "children": [
      {"type": "url", "name": 5, "url": "https://other.example/"},
      {"type": "url", "name": "no address"}]},
    "synced": {"type": "folder", "children": []}
  }
})";

TEST_F(FavoritesTest, ReadsFirefoxBookmarksFromACopyLeavingTheOriginalUntouched) {
    const fs::path places = File("profile/places.sqlite");
    MakePlaces(places);
    // Time and size are taken before reading, so the checks below show the read left the original
    // file as it was.
    const auto before = fs::last_write_time(places);
    const auto size = fs::file_size(places);

    const auto bookmarks = ReadFirefoxPlaces(places);
    ASSERT_TRUE(bookmarks);
    ASSERT_EQ(bookmarks->size(), 2u);  // place: and javascript: are not pages
    EXPECT_EQ((*bookmarks)[0].title, "My game");
    EXPECT_EQ((*bookmarks)[0].url, "https://game.example/");
    // A NULL bookmark title comes back as an empty string, not the place's own title "News".
    EXPECT_EQ((*bookmarks)[1].title, "");
    EXPECT_EQ((*bookmarks)[1].url, "http://news.example/a");

    EXPECT_EQ(fs::last_write_time(places), before);
    EXPECT_EQ(fs::file_size(places), size);
    // None of the SQLite side files may appear next to the original after the read.
    for (const char* side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(places.string() + side)) << side;

    WriteFile(File("profile/broken.sqlite"), "not a database at all");
    // A file that is not a database and a path that does not exist both give an empty result
    // instead of throwing.
    EXPECT_FALSE(ReadFirefoxPlaces(File("profile/broken.sqlite")));
    EXPECT_FALSE(ReadFirefoxPlaces(File("profile/missing.sqlite")));
}

TEST(ChromiumBookmarks, AreReadInFolderOrderAndBadFilesAreRefused) {
    const auto bookmarks = ParseChromiumBookmarks(kChromiumBookmarks);
    ASSERT_TRUE(bookmarks);
    std::vector<std::string> got;
    for (const Bookmark& b : *bookmarks) got.push_back(b.title + "=" + b.url);
    EXPECT_EQ(got, (std::vector<std::string>{"Wiki=https://wiki.example/",
                                             "Deep one=http://deep.example/",
                                             "=https://other.example/"}));
    // Refused: empty text, a cut-off object, a top-level array, "roots" that is not an object and
    // a cut-off "roots" object.
    for (const char* bad : {"", "{", "[]", R"({"roots": 3})", "{\"roots\": {\"x\": "})
        EXPECT_FALSE(ParseChromiumBookmarks(bad)) << bad;
}

TEST_F(FavoritesTest, ImportsEachBrowserAsAGroupOnceAndSkipsBrokenSources) {
    const fs::path home = File("home"), config = File("home/.config");
    // The comma expression creates the firefox folder before its path is handed to WriteFile. The
    // second profile points at a folder that does not exist.
    WriteFile(
        (fs::create_directories(home / ".mozilla/firefox"), home / ".mozilla/firefox/profiles.ini"),
        "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default-release\n"
        "IsRelative=1\nPath=abcd.default-release\n\n[Profile1]\nName=gone\nIsRelative=1\n"
        "Path=missing\n");
    MakePlaces(home / ".mozilla/firefox/abcd.default-release/places.sqlite");
    fs::create_directories(config / "chromium/Default");
    WriteFile(config / "chromium/Default/Bookmarks", kChromiumBookmarks);
    fs::create_directories(config / "google-chrome/Default");
    // This unparseable file is why Chrome is missing from the two sources below.
    WriteFile(config / "google-chrome/Default/Bookmarks", "{ not json");

    const auto sources = FindBrowserBookmarks(home, config);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, "Firefox");
    EXPECT_EQ(sources[1].name, "Chromium");

    const ImportReport first = ImportBookmarks(Folder(), sources);
    // 2 bookmarks from Firefox plus 3 from Chromium make 5.
    EXPECT_EQ(first.written, 5u);
    EXPECT_EQ(first.failed, 0u);
    // Each browser is its own group folder, and rows run Deep, other, Wiki regardless of case.
    // Favorites with empty titles are named after the host of their address.
    EXPECT_EQ(Rows(BuildFavoritesList(Folder())),
              (std::vector<std::string>{
                  "g:未分组网页", "g:Chromium", "Deep one=http://deep.example/",
                  "other.example=https://other.example/", "Wiki=https://wiki.example/", "g:Firefox",
                  "My game=https://game.example/", "news.example=http://news.example/a"}));
    // The imported group folder is created private to the owner, like the ones
    // WriteFavoriteShortcut makes.
    EXPECT_EQ(Mode(Folder() / "Firefox"), 0700u);

    // A second import of the same sources writes nothing and counts all 5 as already known.
    const ImportReport again = ImportBookmarks(Folder(), FindBrowserBookmarks(home, config));
    EXPECT_EQ(again.written, 0u);
    EXPECT_EQ(again.known, 5u);
    // The broken source file is left byte for byte as it was.
    EXPECT_EQ(ReadFile(config / "google-chrome/Default/Bookmarks"), "{ not json");
}

}  // namespace
}  // namespace Lumoba::Accounts
