/*
 * Picks the Pictures folder, builds time-stamped names with a counter suffix, and writes the PNG
 * under the first name that does not exist yet.
 */
#include "programs/pictor/shot_file.h"

#include <glib.h>

#include <system_error>

#include "platform/atomic_file.h"

namespace Lumoba::Pictor {

std::filesystem::path PicturesFolder() {
    // An empty folder setting falls back to ~/Pictures like a missing one.
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES); dir && *dir) {
        return dir;
    }
    return std::filesystem::path(g_get_home_dir()) / "Pictures";
}

std::string ScreenshotFileName(const std::tm& localTime, int attempt) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &localTime);
    std::string name = std::string("Screenshot_") + stamp;
    // Attempt 1 has no suffix; attempt 3 ends in "-3.png".
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".png";
}

std::optional<std::filesystem::path> SaveScreenshot(const std::filesystem::path& folder,
                                                    const std::tm& localTime,
                                                    std::string_view pngBytes) {
    constexpr int kMaxAttempts = 100;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        auto path = folder / ScreenshotFileName(localTime, attempt);
        std::error_code ec;
        // A name that exists, or whose existence cannot be checked, is skipped; after 100 such
        // names the save fails.
        if (std::filesystem::exists(path, ec) || ec) continue;
        // A failed write ends the search instead of trying the next name.
        if (!Platform::WriteFileAtomically(path, pngBytes)) return std::nullopt;
        return path;
    }
    return std::nullopt;
}

}  // namespace Lumoba::Pictor
