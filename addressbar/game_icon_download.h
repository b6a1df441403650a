#pragma once
// The game rows' icons: each is downloaded on a short-lived thread of its own
// into the icon folder, and the caller hears about it on the GLib main context
// that started it, unless it is gone by then (its token dropped).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Lumoba::AddressBar {

// Largest game icon kept.
inline constexpr std::size_t kMaxGameIconBytes = 512u * 1024;

// <iconFolder>/<name>.gif, with the name made into one plain file name (path
// separators, NUL bytes and a leading dot replaced, at most 100 bytes).
std::filesystem::path GameIconPath(const std::filesystem::path& iconFolder, std::string_view name);

// Starts the download of `url` (http or https only) to `target` and returns at
// once. `done(ok)` runs on the calling thread's main context while `alive` still
// holds. A download of a file that exists is not repeated: `done(true)` follows
// at once.
void DownloadGameIcon(const std::string& url, const std::filesystem::path& target,
                      std::weak_ptr<void> alive, std::function<void(bool ok)> done);

}  // namespace Lumoba::AddressBar
