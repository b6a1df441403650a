#include "accounts/favorites_list.h"

#include <glib.h>

#include <algorithm>
#include <functional>
#include <system_error>

#include "accounts/internet_shortcut.h"

namespace Lumoba::Accounts {

namespace fs = std::filesystem;

namespace {

struct Walker {
    // A group (its title and folder) or a favorite (its title and address).
    std::function<void(const std::string& title, const fs::path& folder)> group;
    std::function<void(const std::string& title, const std::string& url, const fs::path& file)>
        favorite;
    std::size_t entries = 1;  // the ungrouped group

    bool Full() const { return entries >= kMaxFavoritesEntries; }

    static bool IsShortcutName(const std::string& name) {
        return name.size() > kShortcutSuffix.size() && name.ends_with(kShortcutSuffix);
    }

    static std::string CollationKey(const std::string& name) {
        g_autofree char* folded = g_utf8_casefold(name.c_str(), static_cast<gssize>(name.size()));
        return folded ? std::string(folded) : name;
    }

    // The names of `folder`, sorted ignoring case (then exactly, for a stable order).
    static std::vector<std::string> SortedNames(const fs::path& folder) {
        std::vector<std::pair<std::string, std::string>> keyed;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (!g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr))
                continue;  // a name no list can show
            // Shortcuts sort by the title they show ("A" before "A (2)").
            const std::string shown =
                IsShortcutName(name) ? name.substr(0, name.size() - kShortcutSuffix.size()) : name;
            keyed.emplace_back(CollationKey(shown), std::move(name));
        }
        // A favourites folder that does not exist yet is an empty list, not a fault.
        if (ec && ec != std::errc::no_such_file_or_directory)
            g_message("favorites: cannot read all of %s: %s", folder.c_str(), ec.message().c_str());
        std::sort(keyed.begin(), keyed.end());
        std::vector<std::string> names;
        names.reserve(keyed.size());
        for (auto& [key, name] : keyed) names.push_back(std::move(name));
        return names;
    }

    void Import(const fs::path& folder, int depth) {
        std::vector<std::string> groups;
        std::error_code ec;
        for (const std::string& name : SortedNames(folder)) {
            if (Full()) return;
            const fs::path path = folder / name;
            if (IsShortcutName(name)) {
                if (auto url = ReadShortcutFile(path)) {
                    ++entries;
                    if (favorite)
                        favorite(name.substr(0, name.size() - kShortcutSuffix.size()), *url, path);
                }
            } else if (name.find('.') == std::string::npos &&
                       fs::is_directory(fs::symlink_status(path, ec))) {
                // Folders only (a file without a dot is no group); linked folders
                // are not followed, so a link loop cannot make the list endless.
                groups.push_back(name);
            }
        }
        // A folder's own shortcuts come before its sub-folders' groups.
        for (const std::string& name : groups) {
            if (Full()) return;
            ++entries;
            if (group) group(name, folder / name);
            if (depth < kMaxFavoritesDepth) Import(folder / name, depth + 1);
        }
    }
};

}  // namespace

std::vector<AccountEntry> BuildFavoritesList(const fs::path& folder, std::vector<fs::path>* paths) {
    std::vector<AccountEntry> list;
    if (paths) paths->clear();
    std::string currentGroup(kUngroupedFavoritesTitle);
    auto add = [&](EntryKind kind, const std::string& title, Json::Value record,
                   const fs::path& path) {
        list.push_back({static_cast<int>(list.size()), kind,
                        kind == EntryKind::Group ? title : currentGroup, std::move(record)});
        if (paths) paths->push_back(path);
    };
    Json::Value ungrouped(Json::objectValue);
    ungrouped["title"] = currentGroup;
    add(EntryKind::Group, currentGroup, std::move(ungrouped), folder);

    Walker walker;
    walker.group = [&](const std::string& title, const fs::path& path) {
        currentGroup = title;
        Json::Value record(Json::objectValue);
        record["title"] = title;
        add(EntryKind::Group, title, std::move(record), path);
    };
    walker.favorite = [&](const std::string& title, const std::string& url, const fs::path& file) {
        Json::Value record(Json::objectValue);
        record["title"] = title;
        record["url"] = url;
        add(EntryKind::Account, title, std::move(record), file);
    };
    walker.Import(folder, 1);
    return list;
}

std::vector<FavoritesGroupFolder> FavoritesGroupFolders(const fs::path& folder) {
    std::vector<FavoritesGroupFolder> groups{{std::string(kUngroupedFavoritesTitle), folder}};
    Walker walker;
    walker.group = [&](const std::string& title, const fs::path& path) {
        groups.push_back({title, path});
    };
    walker.Import(folder, 1);
    return groups;
}

}  // namespace Lumoba::Accounts
