#pragma once
// Where a screenshot goes: the user's Pictures folder and a name from the local time.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Pictor {

// The XDG Pictures folder, or ~/Pictures when the user has none configured.
std::filesystem::path PicturesFolder();

// "Screenshot_YYYY-MM-DD_HH-MM-SS.png"; `attempt` > 1 adds "-N" before the extension
// so two shots within the same second do not replace each other.
std::string ScreenshotFileName(const std::tm& localTime, int attempt);

// Writes the PNG bytes into `folder` under the first free name for `localTime`
// (atomically, mode 0600); the path written, or nullopt when nothing could be written.
std::optional<std::filesystem::path> SaveScreenshot(const std::filesystem::path& folder,
                                                    const std::tm& localTime,
                                                    std::string_view pngBytes);

}  // namespace Lumoba::Pictor
