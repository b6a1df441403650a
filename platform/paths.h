#pragma once
// Per-user folders of the program, following the XDG base directory rules.
#include <filesystem>

namespace Lumoba::Platform {

// $XDG_DATA_HOME (default ~/.local/share).
std::filesystem::path UserDataHome();
// $XDG_CONFIG_HOME (default ~/.config).
std::filesystem::path UserConfigHome();
// $XDG_CACHE_HOME (default ~/.cache).
std::filesystem::path UserCacheHome();
// $XDG_RUNTIME_DIR when usable, else a private folder below the data folder.
std::filesystem::path UserRuntimeDir();

// The program's data folder: UserDataHome()/"Lumoba", created 0700 when missing.
std::filesystem::path ProgramDataFolder();
// The program's config folder: UserConfigHome()/"Lumoba", created 0700 when missing.
std::filesystem::path ProgramConfigFolder();

// Where the crash hook (Mishap.so) writes its reports: UserCacheHome()/"Lumoba"/"crashes".
// Not created here: the hook makes it when it is installed.
std::filesystem::path ProgramCrashFolder();

// The running executable (from /proc/self/exe) and the folder that holds it.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutableFolder();

}  // namespace Lumoba::Platform
