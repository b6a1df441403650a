#pragma once
// A stored file the program cannot use is never overwritten: it is renamed to
// "<name>.damaged-<YYYYmmdd-HHMMSS>" in its folder (with "-2", "-3", ... when that
// name is taken), made private (0600), and the program goes on without it.
#include <filesystem>
#include <optional>

namespace Lumoba::Platform {

// Renames `file` aside as described above and logs it on standard error; the new
// path, or nullopt when it could not be moved or is no file (a folder, say); the
// caller must then leave the original untouched.
std::optional<std::filesystem::path> KeepDamagedFileAside(const std::filesystem::path& file);

}  // namespace Lumoba::Platform
