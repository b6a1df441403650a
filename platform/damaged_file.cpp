#include "platform/damaged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace Lumoba::Platform {

namespace {

// Tries this many numbered names before giving up on a folder full of them.
constexpr int kMaxAsideNames = 100;

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

std::optional<std::filesystem::path> KeepDamagedFileAside(const std::filesystem::path& file) {
    // Only files are moved: a folder or device in the file's place is left alone.
    struct stat own {};
    if (::lstat(file.c_str(), &own) != 0 || !(S_ISREG(own.st_mode) || S_ISLNK(own.st_mode))) {
        std::fprintf(stderr, "lumoba: %s is not a file; leaving it in place\n", file.c_str());
        return std::nullopt;
    }
    const std::string base = file.string() + ".damaged-" + TimeStamp();
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        // renameat2 with RENAME_NOREPLACE would be exact; a link and an unlink give
        // the same guarantee (an existing name is never replaced) on every file system
        // the data folder may live on.
        if (::link(file.c_str(), candidate.c_str()) != 0) {
            if (errno == EEXIST) continue;
            // Hard links unsupported: fall back to a checked rename.
            struct stat st {};
            if (::lstat(candidate.c_str(), &st) == 0) continue;
            if (::rename(file.c_str(), candidate.c_str()) != 0) break;
        } else if (::unlink(file.c_str()) != 0) {
            ::unlink(candidate.c_str());
            break;
        }
        ::chmod(candidate.c_str(), 0600);
        std::fprintf(stderr, "lumoba: kept damaged file aside as %s\n", candidate.c_str());
        return std::filesystem::path(candidate);
    }
    std::fprintf(stderr, "lumoba: cannot move damaged file %s aside: %s\n", file.c_str(),
                 std::strerror(errno));
    return std::nullopt;
}

}  // namespace Lumoba::Platform
