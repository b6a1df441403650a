#pragma once
// Downloads the update package to a file. Only a complete "200" reply counts: a
// failed transfer, another status, an empty body or fewer bytes than announced
// leave no file at `path` (an earlier file there is replaced only by a complete
// download).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Lumoba::Updater {

// Bytes received so far and the announced length; called only when the reply
// announced a length.
using DownloadProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// Largest package accepted.
inline constexpr std::size_t kMaxPackageBytes = std::size_t{2} << 30;

bool DownloadPackage(std::string_view url, const std::string& path,
                     const DownloadProgress& progress);

}  // namespace Lumoba::Updater
