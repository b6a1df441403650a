/*
 * Reads and writes Internet shortcut (".url") files. ParseShortcutUrl finds the URL key of the
 * [InternetShortcut] section in INI-style text, and ReadShortcutFile bounds the file's size before
 * parsing it. WriteFavoriteShortcut checks an address, derives a file name from the title with
 * FavoriteFileName, and atomically writes ShortcutText under the first free numbered name.
 * FavoriteGroupFolderName applies the same naming rules to group titles, with dots replaced.
 */
#include "accounts/internet_shortcut.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/atomic_file.h"

namespace Lumoba::Accounts {

namespace {

// '\r' is a blank so that lines ending in CRLF trim cleanly.
constexpr std::string_view kBlanks = " \t\r";
// How many numbered names (" (2)", " (3)", ...) are tried before giving up.
constexpr int kMaxNameTries = 1000;

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Only ASCII letters fold, so "url" matches "URL" while other bytes must be equal.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// `text` cut to at most `limit` bytes at a UTF-8 character boundary.
std::string_view CutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string ValidUtf8(std::string_view text) {
    // Invalid sequences become U+FFFD. A null result gives an empty name, which then falls back.
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return valid ? std::string(valid) : std::string();
}

// `name` without blanks and dots at its start and blanks at its end.
std::string_view TrimName(std::string_view name) {
    // Leading dots go too, so "..x " gives "x" and "..." gives an empty name.
    const auto first = name.find_first_not_of(" \t.");
    if (first == std::string_view::npos) return {};
    name.remove_prefix(first);
    return name.substr(0, name.find_last_not_of(" \t") + 1);
}

}  // namespace

std::optional<std::string> ParseShortcutUrl(std::string_view text) {
    // A byte order mark some editors put at the start.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool inSection = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // A last line without '\n' is still read.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // Any later header, including one without ']', ends the section.
            inSection = close != std::string_view::npos &&
                        EqualsNoCase(Trim(line.substr(1, close - 1)), "InternetShortcut");
            continue;
        }
        if (!inSection) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !EqualsNoCase(Trim(line.substr(0, eq)), "URL"))
            continue;
        const std::string_view url = Trim(line.substr(eq + 1));
        // The first URL key decides the result: a bad value ends in nullopt rather than a search
        // for another key.
        if (url.empty() || url.size() > kMaxShortcutUrlBytes || HasControlCharacter(url))
            return std::nullopt;
        return std::string(url);
    }
    return std::nullopt;
}

std::optional<std::string> ReadShortcutFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxShortcutFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(std::istreambuf_iterator<char>(in), {});
    // Checked again after reading, because the file may have grown since its size was taken.
    if (text.size() > kMaxShortcutFileBytes) return std::nullopt;
    return ParseShortcutUrl(text);
}

std::string ShortcutText(std::string_view url) {
    return "[InternetShortcut]\r\nURL=" + std::string(url) + "\r\n";
}

std::string FavoriteFileName(std::string_view title, std::string_view fallback) {
    std::string name = ValidUtf8(title);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Slashes and control bytes become spaces, so a title can never name a path inside another
        // folder.
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = ' ';
    }
    // Trimmed again after the cut, because cutting can leave trailing blanks. The fallback is used
    // when nothing is left, and "_" when it is empty as well.
    std::string_view kept = TrimName(CutUtf8(TrimName(name), kMaxFavoriteNameBytes));
    if (kept.empty()) kept = TrimName(CutUtf8(fallback, kMaxFavoriteNameBytes));
    return std::string(kept.empty() ? std::string_view("_") : kept);
}

std::string FavoriteGroupFolderName(std::string_view title) {
    std::string name(title);
    // Dots are replaced because the favorites list only treats names without '.' as groups.
    std::replace(name.begin(), name.end(), '.', '_');
    return FavoriteFileName(name, "收藏");
}

std::optional<std::filesystem::path> WriteFavoriteShortcut(const std::filesystem::path& folder,
                                                           std::string_view title,
                                                           std::string_view url) {
    url = Trim(url);
    if (url.empty() || url.size() > kMaxShortcutUrlBytes || HasControlCharacter(url))
        return std::nullopt;
    if (!Platform::EnsurePrivateDirectory(folder)) return std::nullopt;
    const std::string base = FavoriteFileName(title);
    std::error_code ec;
    // Tries "Title.url", then "Title (2).url" and so on up to 1000, and gives nullopt when all of
    // them are taken.
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string name = n == 1 ? base : base + " (" + std::to_string(n) + ")";
        const std::filesystem::path file = folder / (name + std::string(kShortcutSuffix));
        // symlink_status makes a dangling link count as taken, so nothing is written through it.
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;
        if (!Platform::WriteFileAtomically(file, ShortcutText(url))) return std::nullopt;
        return file;
    }
    return std::nullopt;
}

}  // namespace Lumoba::Accounts
