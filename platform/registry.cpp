#include "platform/registry.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/damaged_file.h"
#include "platform/paths.h"

namespace Lumoba::Platform {

namespace {

// Limits of the real registry: a key name segment has at most 255 characters and
// a value name at most 16383.
constexpr std::size_t kMaxSegmentBytes = 255;
constexpr std::size_t kMaxValueNameBytes = 16383;
constexpr std::size_t kMaxFileBytes = 4u << 20;

constexpr std::string_view kStringPrefix = "sz:";
constexpr std::string_view kDwordPrefix = "dword:";

struct KeyFileDeleter {
    void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct StrvDeleter {
    void operator()(gchar** v) const { g_strfreev(v); }
};
using StrvPtr = std::unique_ptr<gchar*, StrvDeleter>;

// Serialises the threads of this process; the flock below serialises processes.
std::mutex& ProcessMutex() {
    static std::mutex m;
    return m;
}

// Holds an flock on the store's side file for the lifetime of the object. When
// the lock file cannot be opened the store still works, only without protection
// against a concurrent writer in another process.
class FileLock {
  public:
    FileLock(const std::filesystem::path& path, bool exclusive) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

std::filesystem::path LockFilePath() {
    auto p = RegistryFilePath();
    p += ".lock";
    return p;
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) return false;
    }
    return true;
}

// Names are stored escaped so that any byte (dots, blanks, brackets, '=', control
// characters) survives the key-file syntax: everything outside [A-Za-z0-9._-]
// becomes %XX, and the empty name becomes "@".
std::string Escape(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (raw.empty()) return "@";  // the unnamed (default) value, as .reg files write it
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        if (g_ascii_isalnum(c) || c == '.' || c == '_' || c == '-') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string_view RootName(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// Splits a key path into segments; empty segments (leading, trailing or doubled
// backslashes) are dropped. std::nullopt for a segment longer than the registry allows.
std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        if (seg.size() > kMaxSegmentBytes) return std::nullopt;
        if (!seg.empty()) segments.emplace_back(seg);
        start = end + 1;
    }
    return segments;
}

std::string JoinPath(const std::vector<std::string>& segments, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out.push_back('\\');
        out += segments[i];
    }
    return out;
}

// The group name of a key: the root name and the escaped segments.
std::string GroupName(RegistryRoot root, const std::vector<std::string>& segments,
                      std::size_t count) {
    std::string out(RootName(root));
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back('\\');
        out += Escape(segments[i]);
    }
    return out;
}

// The store as read, and whether the file on disk could not be understood.
struct LoadedStore {
    KeyFilePtr file;
    bool damaged = false;
};

LoadedStore LoadStore() {
    LoadedStore store{KeyFilePtr(g_key_file_new())};
    const auto path = RegistryFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return store;
    auto content = ReadWholeFile(path, kMaxFileBytes);
    if (!content) {
        store.damaged = true;  // unreadable or larger than any registry the program writes
    } else if (!content->empty() &&
               !g_key_file_load_from_data(store.file.get(), content->data(), content->size(),
                                          G_KEY_FILE_NONE, nullptr)) {
        store.damaged = true;
        store.file.reset(g_key_file_new());
    }
    if (store.damaged) {
        // Reads see an empty registry; the first change keeps the file aside.
        static std::once_flag logged;
        std::call_once(logged, [&] {
            std::fprintf(stderr, "lumoba: registry file %s is damaged; reading it as empty\n",
                         path.c_str());
        });
    }
    return store;
}

bool SaveStore(GKeyFile* file) {
    gsize length = 0;
    g_autofree gchar* data = g_key_file_to_data(file, &length, nullptr);
    if (!data) return false;
    return WriteFileAtomically(RegistryFilePath(), std::string_view(data, length));
}

// The stored spelling of a group that matches `wanted` case-insensitively.
std::optional<std::string> FindGroup(GKeyFile* file, std::string_view wanted) {
    StrvPtr groups(g_key_file_get_groups(file, nullptr));
    for (gchar** g = groups.get(); g && *g; ++g) {
        if (IEquals(*g, wanted)) return std::string(*g);
    }
    return std::nullopt;
}

std::optional<std::string> FindValueKey(GKeyFile* file, const std::string& group,
                                        std::string_view wantedEscaped) {
    StrvPtr keys(g_key_file_get_keys(file, group.c_str(), nullptr, nullptr));
    for (gchar** k = keys.get(); k && *k; ++k) {
        if (IEquals(*k, wantedEscaped)) return std::string(*k);
    }
    return std::nullopt;
}

// Makes sure the key and its parents exist; returns the key's stored group name.
std::string EnsureGroups(GKeyFile* file, RegistryRoot root,
                         const std::vector<std::string>& segments) {
    std::string group;
    for (std::size_t n = 0; n <= segments.size(); ++n) {
        std::string wanted = GroupName(root, segments, n);
        if (auto existing = FindGroup(file, wanted)) {
            group = *existing;
            continue;
        }
        // Setting and removing a placeholder leaves an empty group: the key exists
        // without values.
        g_key_file_set_value(file, wanted.c_str(), "placeholder", "");
        g_key_file_remove_key(file, wanted.c_str(), "placeholder", nullptr);
        group = wanted;
    }
    return group;
}

std::optional<RegistryValue> Decode(const std::string& stored) {
    std::string_view text = stored;
    if (text.starts_with(kStringPrefix)) return std::string(text.substr(kStringPrefix.size()));
    if (text.starts_with(kDwordPrefix)) {
        text.remove_prefix(kDwordPrefix.size());
        std::uint32_t value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && ptr == text.data() + text.size() && !text.empty()) return value;
    }
    return std::nullopt;  // a damaged entry reads as missing
}

// Runs `change` on the loaded store under the exclusive lock and saves when it
// reports a change. Returns change's result, or false when saving failed.
bool Modify(const std::function<bool(GKeyFile*)>& change) {
    std::lock_guard guard(ProcessMutex());
    ProgramConfigFolder();
    FileLock lock(LockFilePath(), true);
    LoadedStore store = LoadStore();
    if (!change(store.file.get())) return false;
    // A damaged file is never overwritten: it is kept aside first, and when that
    // fails the change is refused.
    if (store.damaged && !KeepDamagedFileAside(RegistryFilePath())) return false;
    return SaveStore(store.file.get());
}

template <class Fn>
auto Inspect(Fn&& fn) {
    std::lock_guard guard(ProcessMutex());
    FileLock lock(LockFilePath(), false);
    LoadedStore store = LoadStore();
    return fn(store.file.get());
}

}  // namespace

std::filesystem::path RegistryFilePath() { return ProgramConfigFolder() / "registry.ini"; }

std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, std::string_view path) {
    auto segments = SplitPath(path);
    if (!segments) return std::nullopt;
    if (segments->empty()) return RegistryKey(root, "");  // the roots always exist
    std::string wanted = GroupName(root, *segments, segments->size());
    bool exists = Inspect([&](GKeyFile* f) { return FindGroup(f, wanted).has_value(); });
    if (!exists) return std::nullopt;
    return RegistryKey(root, JoinPath(*segments, segments->size()));
}

std::optional<RegistryKey> RegistryKey::Create(RegistryRoot root, std::string_view path) {
    auto segments = SplitPath(path);
    if (!segments) return std::nullopt;
    std::string wanted = GroupName(root, *segments, segments->size());
    bool ok = Modify([&](GKeyFile* f) {
        if (FindGroup(f, wanted)) return true;
        EnsureGroups(f, root, *segments);
        return true;
    });
    if (!ok) return std::nullopt;
    return RegistryKey(root, JoinPath(*segments, segments->size()));
}

std::optional<RegistryValue> RegistryKey::ReadValue(std::string_view name) const {
    if (name.size() > kMaxValueNameBytes) return std::nullopt;
    auto segments = SplitPath(path_);
    if (!segments) return std::nullopt;
    std::string wanted = GroupName(root_, *segments, segments->size());
    std::string escapedName = Escape(name);
    return Inspect([&](GKeyFile* f) -> std::optional<RegistryValue> {
        auto group = FindGroup(f, wanted);
        if (!group) return std::nullopt;
        auto key = FindValueKey(f, *group, escapedName);
        if (!key) return std::nullopt;
        g_autofree gchar* raw = g_key_file_get_string(f, group->c_str(), key->c_str(), nullptr);
        if (!raw) return std::nullopt;
        return Decode(raw);
    });
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
    auto v = ReadValue(name);
    if (!v || !std::holds_alternative<std::string>(*v)) return std::nullopt;
    return std::get<std::string>(std::move(*v));
}

std::optional<std::uint32_t> RegistryKey::ReadDword(std::string_view name) const {
    auto v = ReadValue(name);
    if (!v || !std::holds_alternative<std::uint32_t>(*v)) return std::nullopt;
    return std::get<std::uint32_t>(*v);
}

bool RegistryKey::Write(std::string_view name, const RegistryValue& value) {
    if (name.size() > kMaxValueNameBytes) return false;
    auto segments = SplitPath(path_);
    if (!segments) return false;
    std::string stored;
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (!g_utf8_validate(s->data(), static_cast<gssize>(s->size()), nullptr)) return false;
        if (s->find('\0') != std::string::npos) return false;
        stored = std::string(kStringPrefix) + *s;
    } else {
        stored = std::string(kDwordPrefix) + std::to_string(std::get<std::uint32_t>(value));
    }
    std::string escapedName = Escape(name);
    return Modify([&](GKeyFile* f) {
        std::string group = EnsureGroups(f, root_, *segments);
        std::string key = FindValueKey(f, group, escapedName).value_or(escapedName);
        g_key_file_set_string(f, group.c_str(), key.c_str(), stored.c_str());
        return true;
    });
}

bool RegistryKey::WriteString(std::string_view name, std::string_view value) {
    return Write(name, std::string(value));
}

bool RegistryKey::WriteDword(std::string_view name, std::uint32_t value) {
    return Write(name, value);
}

bool RegistryKey::DeleteValue(std::string_view name) {
    if (name.size() > kMaxValueNameBytes) return false;
    auto segments = SplitPath(path_);
    if (!segments) return false;
    std::string wanted = GroupName(root_, *segments, segments->size());
    std::string escapedName = Escape(name);
    return Modify([&](GKeyFile* f) {
        auto group = FindGroup(f, wanted);
        if (!group) return false;
        auto key = FindValueKey(f, *group, escapedName);
        if (!key) return false;
        return g_key_file_remove_key(f, group->c_str(), key->c_str(), nullptr) != FALSE;
    });
}

bool DeleteRegistryKey(RegistryRoot root, std::string_view path) {
    auto segments = SplitPath(path);
    if (!segments || segments->empty()) return false;  // a root cannot be deleted
    std::string wanted = GroupName(root, *segments, segments->size());
    return Modify([&](GKeyFile* f) {
        bool removed = false;
        StrvPtr groups(g_key_file_get_groups(f, nullptr));
        for (gchar** g = groups.get(); g && *g; ++g) {
            std::string_view name = *g;
            bool same = IEquals(name, wanted);
            bool below = name.size() > wanted.size() && name[wanted.size()] == '\\' &&
                         IEquals(name.substr(0, wanted.size()), wanted);
            if (same || below) {
                g_key_file_remove_group(f, *g, nullptr);
                removed = true;
            }
        }
        return removed;
    });
}

}  // namespace Lumoba::Platform
