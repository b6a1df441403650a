/*
 * Stores and reads the two-line version note kept beside a package. KeepPendingVersion writes
 * "next\nprevious\n" through an atomic file write; ReadPendingVersion parses the same layout back
 * and refuses oversized or malformed files.
 */
#include "updater/pending_version.h"

#include <fstream>

#include "platform/atomic_file.h"

namespace Lumoba::Updater {

namespace {

constexpr std::size_t kMaxBytes = 256;

std::filesystem::path FileOf(const std::filesystem::path& package) {
    return package.string() + kPendingVersionSuffix;
}

}  // namespace

bool KeepPendingVersion(const std::filesystem::path& package, const PendingVersion& version) {
    // A newline inside either version would shift the lines and make the note read back wrong, so
    // such versions are refused.
    if (version.next.find('\n') != std::string::npos ||
        version.previous.find('\n') != std::string::npos) {
        return false;
    }
    return Platform::WriteFileAtomically(FileOf(package),
                                         version.next + "\n" + version.previous + "\n");
}

std::optional<PendingVersion> ReadPendingVersion(const std::filesystem::path& package) {
    std::ifstream in(FileOf(package), std::ios::binary);
    if (!in) return std::nullopt;
    // Reading one byte past the limit is how an oversized file is told apart from one exactly at
    // the limit.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxBytes) return std::nullopt;
    const std::size_t first = text.find('\n');
    if (first == std::string::npos || first == 0) return std::nullopt;
    const std::size_t second = text.find('\n', first + 1);
    if (second == std::string::npos) return std::nullopt;
    // Example: "2.0\n1.9\n" gives next "2.0" and previous "1.9"; "2.0\n\n" gives an empty
    // previous; anything after the second newline is ignored.
    return PendingVersion{text.substr(0, first), text.substr(first + 1, second - first - 1)};
}

}  // namespace Lumoba::Updater
