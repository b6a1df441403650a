// The other browsers' bookmark files read by the import: Chromium's "Bookmarks"
// JSON, Firefox's profiles.ini and places.sqlite; and the import of what they
// hold into the favourites folder.
#include <glib.h>

#include <set>

#include "accounts/browser_bookmarks.h"
#include "accounts/internet_shortcut.h"
#include "fuzz/support/fuzz_support.h"

using namespace Lumoba;
namespace fs = std::filesystem;

namespace {

// Bookmarks imported in one run; larger sets are only parsed, to keep runs fast.
constexpr std::size_t kMaxImported = 16;

void CheckBookmarks(const std::vector<Accounts::Bookmark>& bookmarks) {
    Fuzz::Require(bookmarks.size() <= Accounts::kMaxBookmarksPerSource,
                  "a source gives at most its share of bookmarks");
    for (const auto& b : bookmarks) {
        Fuzz::Require(g_ascii_strncasecmp(b.url.c_str(), "http://", 7) == 0 ||
                          g_ascii_strncasecmp(b.url.c_str(), "https://", 8) == 0,
                      "only web addresses are taken");
    }
}

// Imports into an empty favourites folder; every address not refused must then be
// in a shortcut of the group, and importing again adds nothing.
void CheckImport(const std::vector<Accounts::Bookmark>& bookmarks) {
    if (bookmarks.empty() || bookmarks.size() > kMaxImported) return;
    const fs::path favorites = Fuzz::FreshFolder() / "favorites";
    const std::vector<Accounts::BookmarkSource> sources{{"Chromium", bookmarks}};
    const auto first = Accounts::ImportBookmarks(favorites, sources);
    Fuzz::Require(first.written + first.known + first.failed == bookmarks.size(),
                  "every bookmark is written, known or failed");
    std::set<std::string> stored;
    std::error_code ec;
    const fs::path group = favorites / Accounts::FavoriteGroupFolderName("Chromium");
    for (fs::directory_iterator it(group, ec), end; !ec && it != end; it.increment(ec)) {
        Fuzz::Require(it->path().extension() == ".url", "the group holds only shortcuts");
        const auto url = Accounts::ReadShortcutFile(it->path());
        Fuzz::Require(url.has_value(), "an imported shortcut can be read");
        stored.insert(*url);
    }
    Fuzz::Require(stored.size() == first.written, "each written shortcut holds its own address");
    const auto again = Accounts::ImportBookmarks(favorites, sources);
    Fuzz::Require(again.written == 0, "importing twice adds nothing");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = Fuzz::AsText(data, size);
    switch (Fuzz::TakeChoice(input, 3)) {
        case 0: {
            const auto bookmarks = Accounts::ParseChromiumBookmarks(input);
            if (!bookmarks) break;
            CheckBookmarks(*bookmarks);
            CheckImport(*bookmarks);
            break;
        }
        case 1: {
            const fs::path ini = Fuzz::FreshFolder() / "profiles.ini";
            Fuzz::WriteBytes(ini, input);
            for (const auto& profile : Accounts::FirefoxProfiles(ini))
                Fuzz::Require(profile.places.filename() == "places.sqlite",
                              "a profile's database is its places.sqlite");
            break;
        }
        case 2: {
            const fs::path places = Fuzz::FreshFolder() / "places.sqlite";
            Fuzz::WriteBytes(places, input);
            if (const auto bookmarks = Accounts::ReadFirefoxPlaces(places)) {
                CheckBookmarks(*bookmarks);
                CheckImport(*bookmarks);
            }
            break;
        }
    }
    return 0;
}
