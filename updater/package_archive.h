#pragma once
// A ZIP package and what unpacking it over a folder would do. Reading it refuses
// the whole archive (nothing is unpacked) when it cannot be read in full or when
// any entry could land outside the target folder: an absolute path, a ".." step, a
// drive or backslash name, a symbolic link, or a path through an existing link in
// the target.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Lumoba::Updater {

struct ArchiveEntry {
    std::string name;                    // as stored in the archive
    std::filesystem::path relativePath;  // inside the target folder
    bool directory = false;
    mode_t mode = 0644;      // permission bits to give the file
    std::uint64_t size = 0;  // uncompressed
};

// The entries of a readable, safe archive, in archive order; nothing with `error`
// set otherwise. `target` (may be empty: not checked) is the folder it will be
// unpacked over.
std::optional<std::vector<ArchiveEntry>> ReadPackageArchive(const std::filesystem::path& archive,
                                                            const std::filesystem::path& target,
                                                            std::string& error);

// The relative path of an entry name, or nothing when the name is not safe.
std::optional<std::filesystem::path> SafeEntryPath(const std::string& name);

}  // namespace Lumoba::Updater
