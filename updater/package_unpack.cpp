#include "updater/package_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <system_error>
#include <vector>

#include "updater/package_archive.h"

namespace Lumoba::Updater {

namespace {

namespace fs = std::filesystem;

void RemoveStaleStaging(const fs::path& target) {
    std::error_code ec;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(kStagingPrefix) && it->is_directory(ec) &&
            !it->is_symlink(ec)) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes one entry's bytes into `staged` (a new file) and syncs it.
bool StageEntry(const PackageArchive& archive, const ArchiveEntry& entry, const fs::path& staged,
                std::string& error) {
    FdCloser out{::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) {
        error = "cannot create " + staged.string();
        return false;
    }
    const auto write = [&](const char* data, std::size_t size) {
        return WriteAll(out.fd, data, size);
    };
    if (!archive.ReadEntry(entry, write, error)) return false;
    if (::fchmod(out.fd, entry.mode) != 0 || ::fsync(out.fd) != 0) {
        error = "cannot finish " + staged.string();
        return false;
    }
    return true;
}

void SyncFolder(const fs::path& folder) {
    FdCloser fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (fd.fd >= 0) ::fsync(fd.fd);
}

}  // namespace

bool UnpackPackage(const fs::path& archive, const fs::path& target, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(target, ec)) {
        error = "not a folder: " + target.string();
        return false;
    }
    RemoveStaleStaging(target);
    const auto zip = PackageArchive::Open(archive, target, error);
    if (!zip) return false;

    const fs::path staging = target / (kStagingPrefix + std::to_string(::getpid()));
    if (::mkdir(staging.c_str(), 0700) != 0) {
        error = "cannot create " + staging.string();
        return false;
    }
    struct StagingRemover {
        fs::path path;
        ~StagingRemover() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remover{staging};

    // 1. Every file whole in the staging folder.
    std::vector<std::pair<fs::path, const ArchiveEntry*>> staged;
    for (const ArchiveEntry& entry : zip->entries()) {
        if (entry.directory) continue;
        const fs::path file = staging / std::to_string(staged.size());
        if (!StageEntry(*zip, entry, file, error)) return false;
        staged.emplace_back(file, &entry);
    }

    // 2. The folders, then each file renamed into place (atomic per file).
    for (const ArchiveEntry& entry : zip->entries()) {
        const fs::path folder = entry.directory ? target / entry.relativePath
                                                : (target / entry.relativePath).parent_path();
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
        if (entry.directory) ::chmod(folder.c_str(), entry.mode);
    }
    for (const auto& [file, entry] : staged) {
        const fs::path destination = target / entry->relativePath;
        if (::rename(file.c_str(), destination.c_str()) != 0) {
            error = "cannot replace " + destination.string();
            return false;
        }
    }
    SyncFolder(target);
    return true;
}

}  // namespace Lumoba::Updater
