#pragma once
// Private, crash-safe file replacement: the new content goes to a temporary file
// in the same folder, is flushed to disk and renamed over the old file, so a
// reader sees either the old or the new file, never a truncated one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Platform {

// Writes `content` to `path` atomically with mode 0600. Creates missing parent
// folders with mode 0700. Returns false (and leaves any old file intact) on failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// A file written piece by piece and put in place atomically: the content goes to a
// private temporary file in the target's folder, and Commit flushes it to disk and
// renames it over the target. Destroying an uncommitted writer removes the
// temporary file, so a failed transfer never leaves a partial target behind.
class AtomicFileWriter {
  public:
    // Opens the temporary file (mode 0600; missing folders are made 0700).
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Target() const { return target_; }
    std::uint64_t Size() const { return size_; }
    // Appends; false when the writer is not open or the disk refuses.
    bool Write(std::string_view data);
    // Flushes and renames the temporary file over `target`; false (and nothing
    // changed at the target) on any failure. The writer is closed afterwards.
    bool Commit();
    // Closes and removes the temporary file.
    void Discard();

  private:
    std::filesystem::path target_;
    std::string tempPath_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Reads a whole file; std::nullopt when it cannot be opened or read.
// Refuses files larger than `maxBytes` so a damaged or hostile file cannot exhaust memory.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::size_t maxBytes = 64u << 20);

// Creates `dir` and any missing parents with mode 0700; true when it exists afterwards.
bool EnsurePrivateDirectory(const std::filesystem::path& dir);

// As EnsurePrivateDirectory, and an existing `dir` that others may enter (one made
// by an older version, or by a library before the program) is narrowed to 0700.
bool EnsureOwnerOnlyDirectory(const std::filesystem::path& dir);

}  // namespace Lumoba::Platform
