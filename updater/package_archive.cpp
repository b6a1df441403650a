#include "updater/package_archive.h"

#include <Poco/Exception.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipCommon.h>
#include <sys/stat.h>

#include <fstream>

namespace Lumoba::Updater {

namespace {

constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;

// Refuses a target path that passes through a symbolic link or replaces a folder
// with a file (or a file with a folder).
bool FitsTarget(const std::filesystem::path& target, const ArchiveEntry& entry,
                std::string& error) {
    std::filesystem::path at = target;
    std::size_t step = 0;
    const std::size_t steps = static_cast<std::size_t>(
        std::distance(entry.relativePath.begin(), entry.relativePath.end()));
    for (const auto& part : entry.relativePath) {
        at /= part;
        ++step;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) return true;  // the rest does not exist yet
        if (S_ISLNK(st.st_mode)) {
            error = "the target holds a link where the archive writes: " + at.string();
            return false;
        }
        const bool last = step == steps;
        const bool wantsDirectory = !last || entry.directory;
        if (wantsDirectory != S_ISDIR(st.st_mode)) {
            error = "the archive and the target disagree on the kind of " + at.string();
            return false;
        }
    }
    return true;
}

Poco::Zip::ZipArchive::FileInfos::const_iterator FindInfo(const Poco::Zip::ZipArchive& zip,
                                                          const std::string& name) {
    for (auto it = zip.fileInfoBegin(); it != zip.fileInfoEnd(); ++it)
        if (it->second.getFileName() == name) return it;
    return zip.fileInfoEnd();
}

// Whether the record's "version made by" names a Unix host (its high byte, offset 5).
bool MadeOnUnix(const Poco::Zip::ZipFileInfo& info) {
    const std::string raw = info.createHeader();
    return raw.size() > 5 && static_cast<unsigned char>(raw[5]) == Poco::Zip::ZipCommon::HS_UNIX;
}

// The "external attributes" of a central directory record (offset 38, little
// endian); their upper half holds the Unix file type and permission bits.
std::uint32_t ExternalAttributes(const Poco::Zip::ZipFileInfo& info) {
    const std::string raw = info.createHeader();
    constexpr std::size_t kOffset = 38;
    if (raw.size() < kOffset + 4) return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value =
            (value << 8) | static_cast<unsigned char>(raw[kOffset + static_cast<std::size_t>(i)]);
    return value;
}

}  // namespace

std::optional<std::filesystem::path> SafeEntryPath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos || name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::filesystem::path path;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::string part =
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") path /= part;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<std::vector<ArchiveEntry>> ReadPackageArchive(const std::filesystem::path& archive,
                                                            const std::filesystem::path& target,
                                                            std::string& error) {
    std::ifstream in(archive, std::ios::binary);
    if (!in) {
        error = "cannot open " + archive.string();
        return std::nullopt;
    }
    std::vector<ArchiveEntry> entries;
    try {
        const Poco::Zip::ZipArchive zip(in);
        if (zip.headerBegin() == zip.headerEnd()) {
            error = "the archive holds nothing: " + archive.string();
            return std::nullopt;
        }
        for (auto it = zip.headerBegin(); it != zip.headerEnd(); ++it) {
            const Poco::Zip::ZipLocalFileHeader& header = it->second;
            ArchiveEntry entry;
            entry.name = header.getFileName();
            const auto path = SafeEntryPath(entry.name);
            if (!path) {
                error = "unsafe entry name in the archive: " + entry.name;
                return std::nullopt;
            }
            entry.relativePath = *path;
            entry.directory = header.isDirectory();
            entry.size = header.getUncompressedSize();
            entry.mode = entry.directory ? 0755 : 0644;
            const auto info = FindInfo(zip, entry.name);
            if (info != zip.fileInfoEnd() && MadeOnUnix(info->second)) {
                const std::uint32_t unixMode = ExternalAttributes(info->second) >> 16;
                if ((unixMode & kUnixTypeMask) == kUnixLink) {
                    error = "the archive holds a symbolic link: " + entry.name;
                    return std::nullopt;
                }
                if ((unixMode & 0777) != 0) entry.mode = static_cast<mode_t>(unixMode & 0777);
            }
            // The owner can always replace what was unpacked.
            entry.mode |= entry.directory ? 0700 : 0600;
            if (!target.empty() && !FitsTarget(target, entry, error)) return std::nullopt;
            entries.push_back(std::move(entry));
        }
    } catch (const Poco::Exception& e) {
        error = "not a readable ZIP archive: " + archive.string() + ": " + e.displayText();
        return std::nullopt;
    } catch (const std::exception& e) {
        error = "not a readable ZIP archive: " + archive.string() + ": " + e.what();
        return std::nullopt;
    }
    return entries;
}

}  // namespace Lumoba::Updater
