#pragma once
// Internet shortcut files (".url"): INI text whose [InternetShortcut] section
// names the page in its URL= line. The favorites page reads them; a page added
// to the favourites is written as one.
//
//   std::optional<std::string> url = ReadShortcutFile(folder / "Games.url");
//   auto written = WriteFavoriteShortcut(folder, "My game", "https://g.example/");
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Accounts {

inline constexpr std::string_view kShortcutSuffix = ".url";
// Largest shortcut file read; a larger file is not a shortcut.
inline constexpr std::size_t kMaxShortcutFileBytes = 64u << 10;
// Longest file name (in bytes, without ".url") given to a new shortcut.
inline constexpr std::size_t kMaxFavoriteNameBytes = 120;
// Longest address stored in a shortcut.
inline constexpr std::size_t kMaxShortcutUrlBytes = 8u << 10;

// The URL= value of the [InternetShortcut] section (section and key names in
// any case, CRLF or LF lines, blanks around the value ignored); std::nullopt when
// there is none, it is empty, too long, or holds control characters.
std::optional<std::string> ParseShortcutUrl(std::string_view text);
// The same for a file; std::nullopt when it cannot be read or is too large.
std::optional<std::string> ReadShortcutFile(const std::filesystem::path& file);

// The text of a shortcut to `url` (CRLF lines).
std::string ShortcutText(std::string_view url);

// A file name (without ".url") made from a page title: no "/" or control
// characters, no leading dots or surrounding blanks, at most
// kMaxFavoriteNameBytes bytes (cut at a character boundary; invalid UTF-8 is
// replaced). `fallback` when nothing is left.
std::string FavoriteFileName(std::string_view title, std::string_view fallback = "未命名网页");

// The favourites folder's sub-folder name for a group title: as
// FavoriteFileName, and without "." (folders with a dot are not groups).
std::string FavoriteGroupFolderName(std::string_view title);

// Writes a shortcut to `url` named after `title` into `folder` (made 0700 when
// missing), atomically and private (0600). A name already taken gets " (2)",
// " (3)", ... Returns the new file, or std::nullopt when the address is not one
// a shortcut can hold or the file could not be written.
std::optional<std::filesystem::path> WriteFavoriteShortcut(const std::filesystem::path& folder,
                                                           std::string_view title,
                                                           std::string_view url);

}  // namespace Lumoba::Accounts
