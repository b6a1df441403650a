/*
 * Finds the bookmarks of Firefox, Chromium and Google Chrome profiles under the user's home and
 * config folders, and writes them as shortcut files into one group folder per source.
 * FindBrowserBookmarks lists Firefox profiles from several profiles.ini locations through
 * FirefoxProfiles and reads each distinct places.sqlite with ReadFirefoxPlaces, which works on a
 * private copy. It then reads the "Bookmarks" JSON of each Chromium-family profile folder with
 * ReadChromiumBookmarks, and AddSources names the resulting sources. ImportBookmarks takes those
 * sources, skips addresses a group folder already holds, and writes the rest. Only http(s)
 * addresses without control bytes are kept, at most kMaxBookmarksPerSource per source.
 */
#include "accounts/browser_bookmarks.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/Exception.h>
#include <glib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>

#include "accounts/internet_shortcut.h"
#include "platform/json_text.h"

namespace Lumoba::Accounts {

namespace fs = std::filesystem;

namespace {

bool IsWebAddress(std::string_view url) {
    auto startsNoCase = [&](std::string_view prefix) {
        return url.size() > prefix.size() &&
               g_ascii_strncasecmp(url.data(), prefix.data(), prefix.size()) == 0;
    };
    if (!startsNoCase("http://") && !startsNoCase("https://")) return false;
    if (url.size() > kMaxShortcutUrlBytes) return false;
    // Rejects addresses holding bytes below 0x20 or DEL, which WriteFavoriteShortcut would refuse
    // anyway.
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// The host of a web address, for a bookmark without a title.
std::string HostOf(std::string_view url) {
    const auto start = url.find("://");
    if (start == std::string_view::npos) return std::string(url);
    url.remove_prefix(start + 3);
    return std::string(url.substr(0, url.find_first_of("/?#")));
}

// A private temporary folder, removed with everything in it when destroyed.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (fs::path(g_get_tmp_dir()) / "lumoba-import-XXXXXX").string();
        // g_mkdtemp_full replaces XXXXXX inside the string's own buffer and creates the folder
        // with mode 0700. On failure path_ stays empty, and callers test for that.
        if (g_mkdtemp_full(pattern.data(), 0700)) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ec;
        // Removal errors go into ec and are dropped, so destruction never throws.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // Copying is deleted so that only one object ever removes the folder.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

bool CopyPrivately(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // Any earlier file at `to` is replaced. A failed permission change below is ignored; only the
    // copy decides the result.
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return false;
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, ec);
    return true;
}

void CollectChromiumNode(const Json::Value& node, std::vector<Bookmark>& out) {
    // The check runs on entry to every node, so once the limit is reached the rest of the tree
    // adds nothing. A node that is not an object, such as a missing root, is skipped.
    if (!node.isObject() || out.size() >= kMaxBookmarksPerSource) return;
    const Json::Value& type = node["type"];
    if (type.isString() && type.asString() == "url") {
        const Json::Value& url = node["url"];
        const Json::Value& name = node["name"];
        if (url.isString() && IsWebAddress(url.asString()))
            out.push_back({name.isString() ? name.asString() : std::string(), url.asString()});
        // A "url" node's children are never visited. A missing name gives an empty title, which
        // ImportBookmarks later replaces with the host.
        return;
    }
    const Json::Value& children = node["children"];
    if (!children.isArray()) return;
    for (const Json::Value& child : children) CollectChromiumNode(child, out);
}

std::optional<std::string> ReadSmallFile(const fs::path& file, std::size_t limit) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // The size is checked before reading, so an oversized file is never loaded.
    if (ec || size > limit) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names the sources of one browser: the browser's name alone for one source,
// with the profile's name added when there are several.
void AddSources(std::vector<BookmarkSource>& out, const std::string& browser,
                std::vector<std::pair<std::string, std::vector<Bookmark>>> profiles) {
    for (auto& [profile, bookmarks] : profiles) {
        if (bookmarks.empty()) continue;
        // The count includes empty profiles, so two profiles with one of them empty still give
        // "Chromium - Default", not "Chromium".
        std::string name = profiles.size() == 1 ? browser : browser + " - " + profile;
        out.push_back({std::move(name), std::move(bookmarks)});
    }
}

}  // namespace

std::optional<std::vector<Bookmark>> ReadFirefoxPlaces(const fs::path& places) {
    std::error_code ec;
    if (!fs::is_regular_file(places, ec)) return std::nullopt;
    TemporaryFolder temp;
    if (temp.path().empty()) {
        g_message("favorites: no temporary folder to copy %s into", places.c_str());
        return std::nullopt;
    }
    // Only this copy is opened, which leaves the browser's own database untouched.
    const fs::path copy = temp.path() / "places.sqlite";
    if (!CopyPrivately(places, copy)) {
        g_message("favorites: cannot copy %s", places.c_str());
        return std::nullopt;
    }
    // Recent changes may still sit in the write-ahead log beside the database.
    fs::path wal = places;
    wal += "-wal";
    // The log is copied under the copy's name plus "-wal", where SQLite looks for it. A failed log
    // copy is ignored, so only the changes already in the main file are read.
    if (fs::is_regular_file(wal, ec)) CopyPrivately(wal, fs::path(copy.string() + "-wal"));

    static std::once_flag registered;
    // call_once registers the connector once per process, even when several threads read at the
    // same time.
    std::call_once(registered, [] { Poco::Data::SQLite::Connector::registerConnector(); });
    std::vector<std::string> titles, urls;
    try {
        Poco::Data::Session session(Poco::Data::SQLite::Connector::KEY, copy.string(), 2);
        using Poco::Data::Keywords::into;
        using Poco::Data::Keywords::now;
        // COALESCE turns NULL columns into empty strings, so both vectors stay the same length. An
        // empty address is then dropped by IsWebAddress. The id breaks ties within one position.
        session << "SELECT COALESCE(b.title, ''), COALESCE(p.url, '') FROM moz_bookmarks b "
                   "JOIN moz_places p ON p.id = b.fk WHERE b.type = 1 "
                   "ORDER BY b.parent, b.position, b.id",
            into(titles), into(urls), now;
    } catch (const Poco::Exception& e) {
        g_message("favorites: cannot read the bookmarks of %s: %s", places.c_str(),
                  e.displayText().c_str());
        // Every Poco failure (unreadable file, missing tables) ends in nullopt after logging.
        return std::nullopt;
    }
    std::vector<Bookmark> bookmarks;
    // The limit counts only accepted addresses, not rows.
    for (std::size_t i = 0; i < urls.size() && bookmarks.size() < kMaxBookmarksPerSource; ++i)
        if (IsWebAddress(urls[i])) bookmarks.push_back({titles[i], urls[i]});
    return bookmarks;
}

std::optional<std::vector<Bookmark>> ParseChromiumBookmarks(std::string_view json) {
    Platform::JsonLimits limits;
    // The parse gets the same byte cap as the file read, so text passed in directly is bounded
    // too.
    limits.maxBytes = kMaxChromiumBookmarksBytes;
    const std::optional<Json::Value> doc = Platform::ParseJson(json, limits);
    // A valid document without http(s) bookmarks yields an empty vector, not nullopt.
    if (!doc || !doc->isObject() || !(*doc)["roots"].isObject()) return std::nullopt;
    std::vector<Bookmark> bookmarks;
    const Json::Value& roots = (*doc)["roots"];
    // The bar first, then the other and the synced bookmarks, as the browser shows them.
    for (const char* root : {"bookmark_bar", "other", "synced"})
        CollectChromiumNode(roots[root], bookmarks);
    return bookmarks;
}

std::optional<std::vector<Bookmark>> ReadChromiumBookmarks(const fs::path& file) {
    const std::optional<std::string> text = ReadSmallFile(file, kMaxChromiumBookmarksBytes);
    if (!text) return std::nullopt;
    return ParseChromiumBookmarks(*text);
}

std::vector<FirefoxProfile> FirefoxProfiles(const fs::path& profilesIni) {
    std::vector<FirefoxProfile> profiles;
    g_autoptr(GKeyFile) ini = g_key_file_new();
    // A missing or unreadable ini gives an empty list.
    if (!g_key_file_load_from_file(ini, profilesIni.c_str(), G_KEY_FILE_NONE, nullptr))
        return profiles;
    gsize count = 0;
    g_auto(GStrv) groups = g_key_file_get_groups(ini, &count);
    for (gsize i = 0; i < count; ++i) {
        if (!g_str_has_prefix(groups[i], "Profile")) continue;
        g_autofree char* path = g_key_file_get_string(ini, groups[i], "Path", nullptr);
        if (!path || !*path) continue;
        g_autofree char* name = g_key_file_get_string(ini, groups[i], "Name", nullptr);
        g_autoptr(GError) error = nullptr;
        // A missing or non-numeric IsRelative sets error and is treated as relative. For example,
        // Path=abc.default in ~/.mozilla/firefox/profiles.ini gives
        // ~/.mozilla/firefox/abc.default/places.sqlite.
        const gint relative = g_key_file_get_integer(ini, groups[i], "IsRelative", &error);
        const fs::path folder =
            (error || relative) ? profilesIni.parent_path() / path : fs::path(path);
        // Name falls back to Path when it is absent or empty. Whether places.sqlite exists is left
        // to the caller.
        profiles.push_back({name && *name ? name : path, folder / "places.sqlite"});
    }
    return profiles;
}

std::vector<BookmarkSource> FindBrowserBookmarks(const fs::path& home, const fs::path& configHome) {
    std::vector<BookmarkSource> sources;
    std::error_code ec;

    std::vector<std::pair<std::string, std::vector<Bookmark>>> firefox;
    std::set<fs::path> seen;
    for (const fs::path& ini :
         {home / ".mozilla/firefox/profiles.ini", configHome / "mozilla/firefox/profiles.ini",
          home / "snap/firefox/common/.mozilla/firefox/profiles.ini",
          home / ".var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini"}) {
        for (FirefoxProfile& profile : FirefoxProfiles(ini)) {
            // The resolved path lets a profile reached through two ini files be read only once.
            // Because || short-circuits, a missing file is skipped before it is entered into
            // `seen`.
            const fs::path real = fs::weakly_canonical(profile.places, ec);
            if (!fs::is_regular_file(profile.places, ec) || !seen.insert(real).second) continue;
            if (auto bookmarks = ReadFirefoxPlaces(profile.places))
                firefox.emplace_back(profile.name, std::move(*bookmarks));
        }
    }
    // Profiles from all four ini files form one Firefox group, so the naming in AddSources depends
    // on their total.
    AddSources(sources, "Firefox", std::move(firefox));

    for (auto [folder, browser] :
         {std::pair{"chromium", "Chromium"}, std::pair{"google-chrome", "Google Chrome"}}) {
        std::vector<std::pair<std::string, std::vector<Bookmark>>> profiles;
        std::vector<fs::path> files;
        // Each entry of the browser folder that holds a "Bookmarks" file counts as a profile. A
        // missing browser folder sets ec, and the loop never runs.
        for (fs::directory_iterator it(configHome / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path file = it->path() / "Bookmarks";
            std::error_code fileEc;
            // A separate error code keeps one failing entry from ending the directory loop.
            if (fs::is_regular_file(file, fileEc)) files.push_back(file);
        }
        // Sorting fixes the order of profiles, which directory iteration does not give.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            if (auto bookmarks = ReadChromiumBookmarks(file))
                profiles.emplace_back(file.parent_path().filename().string(),
                                      std::move(*bookmarks));
            else
                g_message("favorites: %s is not a bookmarks file; skipped", file.c_str());
        }
        AddSources(sources, browser, std::move(profiles));
    }
    return sources;
}

ImportReport ImportBookmarks(const fs::path& favoritesFolder,
                             const std::vector<BookmarkSource>& sources) {
    ImportReport report;
    for (const BookmarkSource& source : sources) {
        const fs::path folder = favoritesFolder / FavoriteGroupFolderName(source.name);
        std::set<std::string> known;
        std::error_code ec;
        // Every readable shortcut already in the group folder is collected. An unreadable or
        // missing folder starts with an empty set.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (auto url = ReadShortcutFile(it->path())) known.insert(*url);
        for (const Bookmark& b : source.bookmarks) {
            // The same set also catches repeats within one source. For example, three bookmarks
            // where two share an address, and one address is already on disk, give written 1 and
            // known 2.
            if (!known.insert(b.url).second) {
                ++report.known;
                continue;
            }
            // Two sources whose names map to the same folder share it, because each source rereads
            // the folder after the previous writes.
            const std::string title = b.title.empty() ? HostOf(b.url) : b.title;
            if (WriteFavoriteShortcut(folder, title, b.url))
                ++report.written;
            else
                ++report.failed;
        }
    }
    return report;
}

}  // namespace Lumoba::Accounts
