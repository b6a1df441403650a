#pragma once
// The favorites page of the account folder: the Internet shortcut files (".url")
// of the favourites folder ("favorites" in the data folder) and its sub-folders,
// as one flat list of the same entries as the account list (tag, table title,
// record). The list starts with the group "未分组网页", which holds the
// shortcuts of the folder itself; every sub-folder is a group of its own,
// followed by its shortcuts and then its own sub-folders' groups (depth first).
// Names are taken in name order (ignoring case). A shortcut is a file whose
// name is longer than ".url" and ends with exactly ".url"; a group is a folder
// whose name holds no "."; anything else is skipped, as is a shortcut without
// an address. Nothing is written to the folder while it is read.
//
// Records: a group {"title": folder name}, a favorite {"title": file name
// without ".url", "url": the shortcut's address}. Tags count from 0 in list order.
//
//   std::vector<AccountEntry> list = BuildFavoritesList(dataFolder / "favorites");
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account_model.h"

namespace Lumoba::Accounts {

inline constexpr std::string_view kUngroupedFavoritesTitle = "未分组网页";
inline constexpr const char* kFavoritesFolderName = "favorites";
// Deepest sub-folder read, and the most entries listed: a folder tree beyond
// these (a link loop, a huge tree) is cut there.
inline constexpr int kMaxFavoritesDepth = 8;
inline constexpr std::size_t kMaxFavoritesEntries = 20000;

// `paths`, when given, receives each entry's file or folder, in list order.
std::vector<AccountEntry> BuildFavoritesList(const std::filesystem::path& folder,
                                             std::vector<std::filesystem::path>* paths = nullptr);

// The groups a favourite can be added to, in list order: "未分组网页" (the
// folder itself) first, then every group's folder relative to `folder`.
struct FavoritesGroupFolder {
    std::string title;
    std::filesystem::path folder;
};
std::vector<FavoritesGroupFolder> FavoritesGroupFolders(const std::filesystem::path& folder);

}  // namespace Lumoba::Accounts
