#pragma once
// A ZIP package read the way the format defines it: through its central directory
// (libzip, with its consistency checks, so every local header must agree with the
// directory and a cut package, which has no directory, is refused). Opening refuses
// the whole archive, before anything is written, when
//   - it cannot be read, or the directory is missing or disagrees with the entries;
//   - an entry could land outside the target folder: an absolute path, a ".." step,
//     a drive or backslash name, a symbolic link, or a path through an existing link
//     in the target;
//   - two entries conflict: one path named twice, or a file where another entry
//     needs a folder;
//   - the sizes the directory declares exceed the limits below.
// Each file's bytes are then read with its size from the directory (so entries
// written with data descriptors read like any other); an entry that yields more or
// less than it declares, or fails its checksum, refuses the package.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Lumoba::Updater {

struct PackageLimits {
    std::uint64_t maxTotalBytes = std::uint64_t{1} << 30;  // all files unpacked: 1 GiB
    std::uint64_t maxEntries = 200000;
    std::size_t maxDepth = 64;  // path steps of one entry
};

struct ArchiveEntry {
    std::string name;                    // as stored in the archive
    std::filesystem::path relativePath;  // inside the target folder
    bool directory = false;
    mode_t mode = 0644;       // permission bits to give the file
    std::uint64_t size = 0;   // uncompressed, from the central directory
    std::uint64_t index = 0;  // in the central directory
};

class PackageArchive {
  public:
    // The archive when its directory is sound and safe (see above); nothing with
    // `error` set otherwise. `target` (may be empty: not checked) is the folder it
    // will be unpacked over.
    static std::unique_ptr<PackageArchive> Open(const std::filesystem::path& archive,
                                                const std::filesystem::path& target,
                                                std::string& error,
                                                const PackageLimits& limits = {});
    ~PackageArchive();
    PackageArchive(const PackageArchive&) = delete;
    PackageArchive& operator=(const PackageArchive&) = delete;

    // In directory order.
    const std::vector<ArchiveEntry>& entries() const { return entries_; }

    // Streams one file entry's bytes to `write` in chunks. False with `error` set
    // when the data is damaged (checksum, inflation), yields more or less than the
    // entry declares (reading stops at the first byte too many), or `write` fails.
    using Writer = std::function<bool(const char* data, std::size_t size)>;
    bool ReadEntry(const ArchiveEntry& entry, const Writer& write, std::string& error) const;

  private:
    struct Handle;
    explicit PackageArchive(std::unique_ptr<Handle> handle, std::vector<ArchiveEntry> entries);
    std::unique_ptr<Handle> handle_;
    std::vector<ArchiveEntry> entries_;
};

// The updater's check: opens the archive and reads every file's bytes, so it gives
// the same verdict as unpacking it would. The entries of an accepted archive.
std::optional<std::vector<ArchiveEntry>> ReadPackageArchive(const std::filesystem::path& archive,
                                                            const std::filesystem::path& target,
                                                            std::string& error,
                                                            const PackageLimits& limits = {});

// The relative path of an entry name, or nothing when the name is not safe.
std::optional<std::filesystem::path> SafeEntryPath(const std::string& name);

}  // namespace Lumoba::Updater
