/*
 * Replaces files so that a reader sees either the old or the new content, never part of one. New
 * content goes to a hidden temporary file named after the target in the same folder, is flushed
 * with fsync, renamed over the target, and then the folder is synced. WriteFileAtomically does
 * this in one call. AtomicFileWriter splits it into construction, any number of Write calls and
 * one Commit, and Discard or the destructor removes an uncommitted temporary file. ReadWholeFile
 * reads a file back with a size limit.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace Lumoba::Platform {

namespace {

// write may accept fewer bytes than asked, so the loop repeats with the rest and retries after
// EINTR.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void SyncDirectory(const std::filesystem::path& dir) {
    // An empty parent means a path relative to the current folder, hence ".".
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool EnsurePrivateDirectory(const std::filesystem::path& dir) {
    if (dir.empty()) return true;
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    // Parents are made first: for a/b/c with none existing, a, then a/b, then a/b/c, each 0700.
    // EEXIST is accepted when another process made the folder meanwhile.
    if (!EnsurePrivateDirectory(dir.parent_path())) return false;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return std::filesystem::is_directory(dir, ec);
}

bool EnsureOwnerOnlyDirectory(const std::filesystem::path& dir) {
    if (!EnsurePrivateDirectory(dir)) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return false;
    // A mode of 0755 becomes 0700 (owner bits kept). A mode of 0700 returns without chmod.
    if ((st.st_mode & 0077) == 0) return true;
    return ::chmod(dir.c_str(), st.st_mode & 0700) == 0;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
    const auto dir = path.parent_path();
    if (!EnsurePrivateDirectory(dir)) return false;

    // For /x/settings.xml this gives /x/.settings.xml.XXXXXX, and mkostemp replaces the six X's.
    // Staying in the same folder keeps rename on one filesystem.
    std::string tmpl = (dir.empty() ? std::string(".") : dir.string()) + "/." +
                       path.filename().string() + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);  // mkostemp creates the file with mode 0600
    if (fd < 0) return false;

    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    // close runs even after a failure so the descriptor is not leaked, and a failing close also
    // fails the write.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmpl.c_str(), path.c_str()) == 0) {
        SyncDirectory(dir);
        return true;
    }
    ::unlink(tmpl.c_str());
    return false;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {
    const auto dir = target_.parent_path();
    if (!EnsurePrivateDirectory(dir)) return;
    tempPath_ = (dir.empty() ? std::string(".") : dir.string()) + "/." +
                target_.filename().string() + ".XXXXXX";
    fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
    // Clearing the path keeps Discard from unlinking the unfilled template name.
    if (fd_ < 0) {
        tempPath_.clear();
    } else if (::fchmod(fd_, 0600) != 0) {
        Discard();
    }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Write(std::string_view data) {
    if (fd_ < 0) return false;
    if (!WriteAll(fd_, data)) return false;
    size_ += data.size();
    return true;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0) return false;
    bool ok = ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    // The writer is closed whatever follows, so Discard and the destructor do not close the
    // descriptor twice.
    fd_ = -1;
    if (ok && ::rename(tempPath_.c_str(), target_.c_str()) == 0) {
        // After the rename the temporary name belongs to nothing, so the destructor must not
        // unlink it.
        tempPath_.clear();
        SyncDirectory(target_.parent_path());
        return true;
    }
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
}

void AtomicFileWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data;
    char buf[64 * 1024];
    while (in) {
        in.read(buf, sizeof buf);
        data.append(buf, static_cast<std::size_t>(in.gcount()));
        // The size is checked after each chunk, so at most maxBytes plus one 64 KiB chunk is held.
        if (data.size() > maxBytes) return std::nullopt;
    }
    // End of file also ends the loop, so only badbit counts as a read error.
    if (in.bad()) return std::nullopt;
    return data;
}

}  // namespace Lumoba::Platform
