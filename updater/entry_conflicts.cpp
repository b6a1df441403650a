/*
 * Checks the entries' already normalized paths in two passes. The first records each path once,
 * along with every ancestor folder; the second refuses any non-folder entry whose path is also an
 * ancestor of another entry.
 */
#include "updater/entry_conflicts.h"

#include <unordered_map>
#include <unordered_set>

namespace Lumoba::Updater {

bool EntriesAgree(const std::vector<ArchiveEntry>& entries, std::string& error) {
    std::unordered_map<std::string, bool> named;  // path -> is a folder
    std::unordered_set<std::string> folders;      // paths some entry lies below
    named.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        const std::string path = entry.relativePath.string();
        if (!named.emplace(path, entry.directory).second) {
            error = "the archive names " + path + " twice";
            return false;
        }
        std::filesystem::path parent = entry.relativePath.parent_path();
        // Stops at the first ancestor already recorded, since that ancestor's own ancestors were
        // recorded with it; this keeps the walk linear.
        while (!parent.empty() && folders.insert(parent.string()).second)
            parent = parent.parent_path();
    }
    for (const auto& [path, directory] : named) {
        if (!directory && folders.contains(path)) {
            error = "the archive holds " + path + " both as a file and as a folder";
            return false;
        }
    }
    return true;
}

}  // namespace Lumoba::Updater
