#pragma once
// The bookmarks of the other browsers of this user, imported into the
// favourites folder as one group (sub-folder) per source, so the favorites
// page shows them:
// - Firefox: every profile of profiles.ini (in ~/.mozilla/firefox, and the snap
//   and flatpak homes); places.sqlite is copied (with its -wal) into a private
//   temporary folder and only the copy is opened;
// - Chromium and Google Chrome: the "Bookmarks" JSON of every profile folder in
//   $XDG_CONFIG_HOME/chromium and $XDG_CONFIG_HOME/google-chrome.
// The source files are only read. Only http and https addresses are taken. A
// source that cannot be read is logged and skipped.
//
//   auto sources = FindBrowserBookmarks(g_get_home_dir(), Platform::UserConfigHome());
//   ImportReport r = ImportBookmarks(favoritesFolder, sources);
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::Accounts {

struct Bookmark {
    std::string title;
    std::string url;
};

struct BookmarkSource {
    std::string name;  // the group's title, e.g. "Firefox" or "Chromium - Profile 1"
    std::vector<Bookmark> bookmarks;
};

// Most bookmarks taken from one source.
inline constexpr std::size_t kMaxBookmarksPerSource = 5000;
// Largest "Bookmarks" file read.
inline constexpr std::size_t kMaxChromiumBookmarksBytes = 32u << 20;

// The http(s) bookmarks of a places.sqlite, read from a private copy;
// std::nullopt when it cannot be copied or read as such a database.
std::optional<std::vector<Bookmark>> ReadFirefoxPlaces(const std::filesystem::path& places);
// The http(s) bookmarks of a "Bookmarks" JSON text, in folder order; std::nullopt
// when the text is not such a file.
std::optional<std::vector<Bookmark>> ParseChromiumBookmarks(std::string_view json);
std::optional<std::vector<Bookmark>> ReadChromiumBookmarks(const std::filesystem::path& file);

// The places.sqlite files of the profiles listed in `profilesIni`, with the
// profiles' names.
struct FirefoxProfile {
    std::string name;
    std::filesystem::path places;
};
std::vector<FirefoxProfile> FirefoxProfiles(const std::filesystem::path& profilesIni);

// Every source of `home` and `configHome` that has bookmarks.
std::vector<BookmarkSource> FindBrowserBookmarks(const std::filesystem::path& home,
                                                 const std::filesystem::path& configHome);

struct ImportReport {
    std::size_t written = 0;  // new shortcut files
    std::size_t known = 0;    // bookmarks whose address the group already had
    std::size_t failed = 0;   // shortcuts that could not be written
};

// Writes each source's bookmarks as shortcuts into the group folder named
// after the source. An address the group folder already holds is not written
// again, so importing twice adds nothing; nothing there is removed.
ImportReport ImportBookmarks(const std::filesystem::path& favoritesFolder,
                             const std::vector<BookmarkSource>& sources);

}  // namespace Lumoba::Accounts
