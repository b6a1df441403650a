/*
 * Works out the per-user XDG folders and the program's own folders beneath them. Each XDG variable
 * is used only when it holds an absolute path; otherwise a default under the home folder applies.
 * The data and config folders, and the runtime fallback, go through EnsurePrivateDirectory on
 * every call before they are returned.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/atomic_file.h"

namespace Lumoba::Platform {

namespace {

std::filesystem::path HomeDir() {
    // An empty HOME counts as unset, so the password database is tried next, and /tmp is used when
    // neither gives a folder.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path FromEnv(const char* name, const std::filesystem::path& fallback) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return value;
    return fallback;
}

}  // namespace

std::filesystem::path UserDataHome() {
    return FromEnv("XDG_DATA_HOME", HomeDir() / ".local" / "share");
}

std::filesystem::path UserConfigHome() { return FromEnv("XDG_CONFIG_HOME", HomeDir() / ".config"); }

std::filesystem::path UserCacheHome() { return FromEnv("XDG_CACHE_HOME", HomeDir() / ".cache"); }

std::filesystem::path UserRuntimeDir() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // The variable is kept only when it is absolute, names an existing directory owned by the
    // calling user and is writable by it; any failed check falls back to "run" under the program's
    // data folder.
    if (value && value[0] == '/' && ::stat(value, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid() && ::access(value, W_OK) == 0) {
        return value;
    }
    auto dir = ProgramDataFolder() / "run";
    EnsurePrivateDirectory(dir);
    return dir;
}

std::filesystem::path ProgramDataFolder() {
    auto dir = UserDataHome() / "Lumoba";
    EnsurePrivateDirectory(dir);
    return dir;
}

std::filesystem::path ProgramConfigFolder() {
    auto dir = UserConfigHome() / "Lumoba";
    EnsurePrivateDirectory(dir);
    return dir;
}

// Unlike the data and config folders, this path is returned without EnsurePrivateDirectory being
// called.
std::filesystem::path ProgramCrashFolder() { return UserCacheHome() / "Lumoba" / "crashes"; }

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An unreadable /proc/self/exe gives an empty path, and ExecutableFolder then also returns an
    // empty path.
    return ec ? std::filesystem::path() : p;
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

}  // namespace Lumoba::Platform
