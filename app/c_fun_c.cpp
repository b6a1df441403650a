/*
 * Resolves the per-user data folder and keeps its icon and mouse-record subfolders present.
 * Further subfolders are made on request. The initializers build iconFolder and mouseRecordFolder
 * from dataFolder, so dataFolder must stay declared before them.
 */
#include "app/c_fun_c.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace Lumoba::App {

CFunC::CFunC()
    : dataFolder(Platform::ProgramDataFolder()),
      iconFolder(dataFolder / "icon"),
      mouseRecordFolder(dataFolder / "MouseRecordCache") {
    Platform::EnsurePrivateDirectory(iconFolder);
    Platform::EnsurePrivateDirectory(mouseRecordFolder);
}

std::optional<std::filesystem::path> CFunC::MakeSubFolder(std::string_view name) const {
    // Only one direct child of dataFolder is allowed: "..", a slash or an embedded NUL would let
    // the joined path leave the data folder or be cut short.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    auto folder = dataFolder / std::string(name);
    Platform::EnsurePrivateDirectory(folder);
    return folder;
}

}  // namespace Lumoba::App
