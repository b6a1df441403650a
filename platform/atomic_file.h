#pragma once
// Private, crash-safe file replacement: the new content goes to a temporary file
// in the same folder, is flushed to disk and renamed over the old file, so a
// reader sees either the old or the new file, never a truncated one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Platform {

// Writes `content` to `path` atomically with mode 0600. Creates missing parent
// folders with mode 0700. Returns false (and leaves any old file intact) on failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// Reads a whole file; std::nullopt when it cannot be opened or read.
// Refuses files larger than `maxBytes` so a damaged or hostile file cannot exhaust memory.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::size_t maxBytes = 64u << 20);

// Creates `dir` and any missing parents with mode 0700; true when it exists afterwards.
bool EnsurePrivateDirectory(const std::filesystem::path& dir);

}  // namespace Lumoba::Platform
