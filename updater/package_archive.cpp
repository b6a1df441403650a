/*
 * Opens a ZIP with libzip, read-only and with consistency checks, and turns every
 * central-directory record into an ArchiveEntry. It refuses the archive on the first unsafe name,
 * link, encryption, unsupported compression, over-limit count, depth or size, conflict between
 * entries, or clash with what already lies in the target. Only then is a PackageArchive built,
 * holding the libzip handle and the entries. ReadEntry later streams one entry's bytes with its
 * declared size enforced, and ReadPackageArchive runs both steps over every entry without keeping
 * the data.
 */
#include "updater/package_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <iterator>

#include "updater/entry_conflicts.h"

namespace Lumoba::Updater {

namespace {

constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::size_t kChunk = 64 * 1024;

// Refuses a target path that passes through a symbolic link or replaces a folder
// with a file (or a file with a folder).
bool FitsTarget(const std::filesystem::path& target, const ArchiveEntry& entry,
                std::string& error) {
    // Walks the target one path step at a time: every step but the last must be an existing real
    // folder, and the last must match the entry's kind. For entry "a/b", a file named "a" in the
    // target is refused.
    std::filesystem::path at = target;
    std::size_t step = 0;
    const std::size_t steps = static_cast<std::size_t>(
        std::distance(entry.relativePath.begin(), entry.relativePath.end()));
    for (const auto& part : entry.relativePath) {
        at /= part;
        ++step;
        struct stat st {};
        // Uses lstat, not stat, so a link itself is seen rather than what it points to. A failing
        // lstat ends the walk as accepted.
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

// Returns libzip's text for the error code that zip_open reported, with the zip_error_t
// initialised and released around it.
std::string OpenErrorText(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return text;
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// One directory record as an entry; false with `error` when it cannot be unpacked.
bool DescribeEntry(zip_t* zip, zip_uint64_t index, ArchiveEntry& entry, std::string& error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE)) {
        error = "unreadable directory record " + std::to_string(index);
        return false;
    }
    entry.index = index;
    entry.name = st.name;
    // Must come before the trailing-slash test below, because it refuses empty names, on which
    // back() would be undefined.
    const auto path = SafeEntryPath(entry.name);
    if (!path) {
        error = "unsafe entry name in the archive: " + entry.name;
        return false;
    }
    entry.relativePath = *path;
    entry.directory = entry.name.back() == '/';
    entry.size = st.size;
    if (entry.directory && entry.size != 0) {
        error = "the folder entry " + entry.name + " holds data";
        return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        error = "the archive entry " + entry.name + " is encrypted";
        return false;
    }
    if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
        st.comp_method != ZIP_CM_DEFLATE) {
        error = "the archive entry " + entry.name + " uses an unknown compression";
        return false;
    }
    // The defaults apply when the record has no Unix attributes. Unix permission bits sit in the
    // upper 16 bits of the external attributes, and zero bits keep the default.
    entry.mode = entry.directory ? 0755 : 0644;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        const std::uint32_t unixMode = attributes >> 16;
        if ((unixMode & kUnixTypeMask) == kUnixLink) {
            error = "the archive holds a symbolic link: " + entry.name;
            return false;
        }
        if ((unixMode & 0777) != 0) entry.mode = static_cast<mode_t>(unixMode & 0777);
    }
    // The owner can always replace what was unpacked.
    entry.mode |= entry.directory ? 0700 : 0600;
    return true;
}

}  // namespace

// Owns the libzip handle; zip_discard closes it without writing anything back to the archive.
struct PackageArchive::Handle {
    zip_t* zip = nullptr;
    ~Handle() {
        if (zip) zip_discard(zip);
    }
};

PackageArchive::PackageArchive(std::unique_ptr<Handle> handle, std::vector<ArchiveEntry> entries)
    : handle_(std::move(handle)), entries_(std::move(entries)) {}

PackageArchive::~PackageArchive() = default;

// Splits on '/' and drops empty and "." steps, so "./a//b/" yields "a/b". A ".." step anywhere, a
// name left with no steps such as "./", or any backslash, NUL or colon refuses the name.
std::optional<std::filesystem::path> SafeEntryPath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos || name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::filesystem::path path;
    std::size_t start = 0;
    // The condition start <= size lets a trailing slash produce one last empty step, which is then
    // dropped.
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

std::unique_ptr<PackageArchive> PackageArchive::Open(const std::filesystem::path& archive,
                                                     const std::filesystem::path& target,
                                                     std::string& error,
                                                     const PackageLimits& limits) {
    auto handle = std::make_unique<Handle>();
    int code = 0;
    handle->zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!handle->zip) {
        error = "not a readable ZIP archive: " + archive.string() + ": " + OpenErrorText(code);
        return nullptr;
    }
    const zip_int64_t count = zip_get_num_entries(handle->zip, 0);
    // A negative count is libzip's error and zero means there is nothing to install; both refuse
    // the archive.
    if (count <= 0) {
        error = "the archive holds nothing: " + archive.string();
        return nullptr;
    }
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
        error = "the archive holds " + std::to_string(count) + " entries, more than " +
                std::to_string(limits.maxEntries);
        return nullptr;
    }
    // Entries are indexed in central-directory order, so entries[i].index equals i.
    std::vector<ArchiveEntry> entries(static_cast<std::size_t>(count));
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ArchiveEntry& entry = entries[i];
        if (!DescribeEntry(handle->zip, i, entry, error)) return nullptr;
        if (static_cast<std::size_t>(std::distance(entry.relativePath.begin(),
                                                   entry.relativePath.end())) > limits.maxDepth) {
            error = "the archive entry " + entry.name + " lies too deep";
            return nullptr;
        }
        // Subtracting from the limit, which total never exceeds, cannot overflow where total +
        // size could. With a 1 GiB limit and 900 MiB counted, an entry over 124 MiB is refused.
        if (entry.size > limits.maxTotalBytes - total) {
            error = "the archive unpacks to more than " + std::to_string(limits.maxTotalBytes) +
                    " bytes";
            return nullptr;
        }
        total += entry.size;
    }
    // Conflicts among the entries are checked before the target is touched; an empty target skips
    // only the target check.
    if (!EntriesAgree(entries, error)) return nullptr;
    if (!target.empty()) {
        for (const ArchiveEntry& entry : entries)
            if (!FitsTarget(target, entry, error)) return nullptr;
    }
    return std::unique_ptr<PackageArchive>(
        new PackageArchive(std::move(handle), std::move(entries)));
}

bool PackageArchive::ReadEntry(const ArchiveEntry& entry, const Writer& write,
                               std::string& error) const {
    // Folder entries have no bytes and succeed without opening anything.
    if (entry.directory) return true;
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(handle_->zip, entry.index, 0));
    if (!file) {
        error = "cannot read the archive entry " + entry.name + ": " + zip_strerror(handle_->zip);
        return false;
    }
    std::vector<char> buffer(kChunk);
    std::uint64_t read = 0;
    for (;;) {
        // At most one byte more than declared is asked for: enough to see a lie.
        const std::uint64_t wanted = std::min<std::uint64_t>(buffer.size(), entry.size - read + 1);
        // Read never exceeds size here, since a larger count returns below. For size 10 the first
        // request is for 11 bytes, and receiving all 11 refuses the entry.
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), wanted);
        if (n < 0) {
            error =
                "the archive entry " + entry.name + " is damaged: " + zip_file_strerror(file.get());
            return false;
        }
        if (n == 0) break;
        read += static_cast<std::uint64_t>(n);
        if (read > entry.size) {
            error = "the archive entry " + entry.name + " yields more than its " +
                    std::to_string(entry.size) + " bytes";
            return false;
        }
        // Nothing beyond the declared size reaches write, because the overrun test comes first.
        if (!write(buffer.data(), static_cast<std::size_t>(n))) {
            error = "cannot store the archive entry " + entry.name;
            return false;
        }
    }
    // Catches an entry that ends early, such as 8 of 10 bytes.
    if (read != entry.size) {
        error = "the archive entry " + entry.name + " yields " + std::to_string(read) + " of its " +
                std::to_string(entry.size) + " bytes";
        return false;
    }
    return true;
}

std::optional<std::vector<ArchiveEntry>> ReadPackageArchive(const std::filesystem::path& archive,
                                                            const std::filesystem::path& target,
                                                            std::string& error,
                                                            const PackageLimits& limits) {
    const auto zip = PackageArchive::Open(archive, target, error, limits);
    if (!zip) return std::nullopt;
    // Accepts and drops every chunk, so only libzip's checks and the size checks decide the
    // outcome.
    const auto discard = [](const char*, std::size_t) { return true; };
    for (const ArchiveEntry& entry : zip->entries())
        if (!zip->ReadEntry(entry, discard, error)) return std::nullopt;
    // Returns a copy of the entries, since the archive and its handle are released on return.
    return zip->entries();
}

}  // namespace Lumoba::Updater
