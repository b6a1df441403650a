/*
 * Builds a complete copy of the new program folder next to the old one and swaps the two in one
 * step. BuildSideFolder clears any stale side folder, creates every folder the package needs and
 * writes each package file. CarryOver then copies the old entries the package does not supply, and
 * finally folder modes are set and the recorded folders are fsynced. ExchangeWithSideFolder is
 * meant to follow a successful build; it swaps the names with RENAME_EXCHANGE, so the old version
 * ends up in the side folder, which RemoveLeftovers later deletes together with old staging
 * folders.
 */
#include "updater/program_folder_switch.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "updater/package_unpack.h"
#include "updater/test_stop.h"

namespace Lumoba::Updater {

namespace {

namespace fs = std::filesystem;

// Closes the descriptor when it leaves scope, so every early return below releases it.
struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Loops because write may accept fewer bytes than asked; an interrupted call is retried, and any
// other error gives up.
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

bool SyncPath(const fs::path& path, int flags) {
    FdCloser fd{::open(path.c_str(), flags | O_CLOEXEC)};
    return fd.fd >= 0 && ::fsync(fd.fd) == 0;
}

// Writes one package entry's bytes into the new file `file`, with its mode, synced.
bool WriteEntry(const PackageArchive& archive, const ArchiveEntry& entry, const fs::path& file,
                std::string& error) {
    // O_EXCL makes an existing name fail instead of being overwritten; the file stays 0600 until
    // its content is written and the entry's mode is applied.
    FdCloser out{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) {
        error = "cannot create " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    const auto write = [&](const char* data, std::size_t size) {
        return WriteAll(out.fd, data, size);
    };
    if (!archive.ReadEntry(entry, write, error)) return false;
    if (::fchmod(out.fd, entry.mode) != 0 || ::fsync(out.fd) != 0) {
        error = "cannot finish " + file.string();
        return false;
    }
    return true;
}

// Copies one file of the old folder (bytes and mode), synced.
bool CarryFile(const fs::path& from, const fs::path& to, mode_t mode, std::string& error) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::none, ec);
    // copy_file with no options fails when the destination already exists; the mode is masked to
    // the permission, setuid, setgid and sticky bits.
    if (ec || ::chmod(to.c_str(), mode & 07777) != 0 || !SyncPath(to, O_RDONLY)) {
        error = "cannot carry " + from.string() + " over: " + ec.message();
        return false;
    }
    return true;
}

// Carries every entry of the old folder that the package does not hold into the
// side folder: files copied, links as links, folders made; the package's entries
// win.
bool CarryOver(const fs::path& program, const fs::path& side, std::vector<fs::path>& folders,
               std::string& error) {
    std::error_code ec;
    fs::recursive_directory_iterator it(program, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path relative = fs::relative(it->path(), program, ec);
        if (ec) break;
        // Staging folders of older tools at the top level are neither copied nor entered.
        if (it.depth() == 0 && relative.string().starts_with(kStagingPrefix)) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::path to = side / relative;
        struct stat from {
        }, there{};
        // lstat rather than stat, so a symbolic link is seen as a link and recreated as one
        // instead of being followed.
        if (::lstat(it->path().c_str(), &from) != 0) continue;  // gone meanwhile
        const bool exists = ::lstat(to.c_str(), &there) == 0;
        if (S_ISDIR(from.st_mode)) {
            if (!exists) {
                if (::mkdir(to.c_str(), 0700) != 0 || ::chmod(to.c_str(), from.st_mode & 07777)) {
                    error = "cannot create " + to.string();
                    return false;
                }
                // Only folders made here are recorded, so they are fsynced at the end along with
                // the package's folders.
                folders.push_back(to);
            } else if (!S_ISDIR(there.st_mode)) {
                it.disable_recursion_pending();  // the package put a file there
            }
            continue;
        }
        // Anything already present came from the package, which therefore wins over the old file.
        if (exists) continue;
        if (S_ISLNK(from.st_mode)) {
            std::error_code linkEc;
            const fs::path target = fs::read_symlink(it->path(), linkEc);
            if (linkEc || ::symlink(target.c_str(), to.c_str()) != 0) {
                error = "cannot carry the link " + it->path().string() + " over";
                return false;
            }
        } else if (S_ISREG(from.st_mode)) {
            if (!CarryFile(it->path(), to, from.st_mode, error)) return false;
        }
        // Anything else (a socket or pipe) belongs to a running program, not the
        // installation.
    }
    if (ec) {
        error = "cannot read the program folder " + program.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

fs::path SideFolderOf(const fs::path& program) {
    fs::path clean = program;
    while (clean.has_parent_path() && !clean.has_filename()) clean = clean.parent_path();
    return clean.parent_path() / ("." + clean.filename().string() + ".unfurl-next");
}

void RemoveLeftovers(const fs::path& program) {
    std::error_code ec;
    fs::remove_all(SideFolderOf(program), ec);
    // All errors are ignored; a leftover that cannot be removed stays for a later run.
    for (fs::directory_iterator it(program, ec), end; !ec && it != end; it.increment(ec)) {
        // Only real folders carrying the staging prefix are removed, never a link with that name.
        if (it->path().filename().string().starts_with(kStagingPrefix) && it->is_directory(ec) &&
            !it->is_symlink(ec)) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

bool BuildSideFolder(const PackageArchive& archive, const fs::path& program, std::string& error) {
    const fs::path side = SideFolderOf(program);
    struct stat top {};
    if (::stat(program.c_str(), &top) != 0 || !S_ISDIR(top.st_mode)) {
        error = "not a folder: " + program.string();
        return false;
    }
    std::error_code ec;
    // A side folder from an interrupted run is cleared first, since mkdir below fails when the
    // name exists.
    fs::remove_all(side, ec);
    if (::mkdir(side.c_str(), 0700) != 0) {
        error = "cannot create " + side.string() + ": " + std::strerror(errno);
        return false;
    }
    std::vector<fs::path> folders{side};
    // 1. The package: folders first (an entry's folders may come after it), then
    //    every file written whole.
    for (const ArchiveEntry& entry : archive.entries()) {
        const fs::path at = side / entry.relativePath;
        const fs::path folder = entry.directory ? at : at.parent_path();
        // Collects every folder not yet present on the way up from the entry's folder, so each
        // newly made folder is synced at the end.
        for (fs::path step = folder; step != side && !fs::exists(step, ec);
             step = step.parent_path()) {
            folders.push_back(step);
        }
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    for (const ArchiveEntry& entry : archive.entries()) {
        if (entry.directory) continue;
        if (!WriteEntry(archive, entry, side / entry.relativePath, error)) return false;
        PauseForTest("building");
    }
    // 2. The old files the package does not replace.
    if (!CarryOver(program, side, folders, error)) return false;
    // 3. The folders' modes (the package's, else the old folder's), then every
    //    folder synced, deepest first, so the names of their files are on disk.
    for (const ArchiveEntry& entry : archive.entries())
        if (entry.directory) ::chmod((side / entry.relativePath).c_str(), entry.mode);
    ::chmod(side.c_str(), top.st_mode & 07777);
    // Walks the list backwards, so the side folder itself, recorded first, is synced last, after
    // everything inside it.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (!SyncPath(*it, O_RDONLY | O_DIRECTORY)) {
            error = "cannot sync " + it->string();
            return false;
        }
    }
    return true;
}

bool ExchangeWithSideFolder(const fs::path& program, std::string& error) {
    const fs::path side = SideFolderOf(program);
    // RENAME_EXCHANGE needs both names to exist and swaps them in one step; on failure neither
    // folder has moved.
    if (::renameat2(AT_FDCWD, program.c_str(), AT_FDCWD, side.c_str(), RENAME_EXCHANGE) != 0) {
        error = "cannot exchange " + program.string() + " with " + side.string() + ": " +
                std::strerror(errno);
        return false;
    }
    // The parent's sync result is ignored, because the exchange has already happened and is
    // reported as done.
    SyncPath(side.parent_path(), O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace Lumoba::Updater
