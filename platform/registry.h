#pragma once
// A per-user key/value store with the shape of the Windows registry: two roots,
// keys named by backslash-separated paths, and string (REG_SZ) or 32-bit
// (REG_DWORD) values. Key paths and value names compare case-insensitively
// (ASCII), so "SOFTWARE\\Lumoba" and "Software\\Lumoba" are the same key.
//
// Everything lives in one file, ProgramConfigFolder()/"registry.ini". Each call
// reads the file afresh and each change replaces it atomically (mode 0600) under
// an exclusive lock on a side file, so threads and the program's other processes
// (the browser and the updater) see each other's writes. A damaged, unreadable or
// oversized file reads as an empty registry; the first change keeps it aside
// (platform/damaged_file.h) instead of overwriting it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Lumoba::Platform {

enum class RegistryRoot : std::uint8_t { CurrentUser, LocalMachine };

inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;
inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::LocalMachine;

enum class RegistryValueType : std::uint8_t { String, Dword };

// A stored value: a UTF-8 string (REG_SZ) or a DWORD.
using RegistryValue = std::variant<std::string, std::uint32_t>;

// An open key. Opening does not hold anything: the object only names the key, so
// it may be kept, copied and used from any thread.
class RegistryKey {
  public:
    // Opens an existing key; std::nullopt when it does not exist or the path is invalid.
    static std::optional<RegistryKey> Open(RegistryRoot root, std::string_view path);
    // Opens the key, creating it (and its missing parents) first; std::nullopt when
    // the path is invalid or the store cannot be written.
    static std::optional<RegistryKey> Create(RegistryRoot root, std::string_view path);

    RegistryRoot root() const { return root_; }
    // The key path in canonical form: segments joined by single backslashes.
    const std::string& path() const { return path_; }

    std::optional<RegistryValue> ReadValue(std::string_view name) const;
    // A REG_SZ value; std::nullopt when missing or of another type.
    std::optional<std::string> ReadString(std::string_view name) const;
    // A REG_DWORD value; std::nullopt when missing or of another type.
    std::optional<std::uint32_t> ReadDword(std::string_view name) const;

    // Writes a value, creating the key again if it was deleted meanwhile. Strings
    // must be valid UTF-8. False when the store cannot be written.
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteDword(std::string_view name, std::uint32_t value);
    // Removes a value; false when it did not exist or the store cannot be written.
    bool DeleteValue(std::string_view name);

  private:
    RegistryKey(RegistryRoot root, std::string path) : root_(root), path_(std::move(path)) {}
    bool Write(std::string_view name, const RegistryValue& value);

    RegistryRoot root_;
    std::string path_;
};

// Removes a key with all its values and subkeys; false when it did not exist.
bool DeleteRegistryKey(RegistryRoot root, std::string_view path);

// The file that holds the store.
std::filesystem::path RegistryFilePath();

}  // namespace Lumoba::Platform
