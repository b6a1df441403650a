#pragma once
// The small shared-memory record that the synchronised pages of split screen
// share: the tab process mirroring an input event to its partner page sets the
// `forwarding` flag while it sends, so the partner, which sees the replayed
// event as its own input, does not mirror it back.
//
// The main process creates the object and clears it at start
// (CreateSyncSharedMemory); each web window that mirrors input opens it
// (SyncSharedMemory::Open). The object is POSIX shared memory named
// "Lumoba_shared_memory-<uid>" (one per user: the object is private, 0600),
// and it outlives the processes: an object left by a run that crashed is taken
// over and cleared by the next start.
//
// Record at the start of the region:
//   offset 0, 32 bits: lock word of the mutex that guards the record
//   offset 4,  8 bits: forwarding, 1 while a page sends a mirrored event
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Lumoba::App {

inline constexpr const char* kSyncSharedMemoryBaseName = "Lumoba_shared_memory";
// Size given to the object (the record rounded up).
inline constexpr std::size_t kSyncSharedMemorySize = 8;
inline constexpr std::size_t kSyncLockOffset = 0;
inline constexpr std::size_t kSyncForwardingOffset = 4;
// Longest wait for the record's lock; a lock word left taken by a process that
// died inside its few instructions under the lock is not waited on for ever.
inline constexpr int kSyncLockWaitMs = 50;

// "Lumoba_shared_memory-<uid>" for the calling user.
std::string SyncSharedMemoryName();

// Main process, at start: creates the object (or takes over one of an earlier
// run), gives it its size and writes 0 to the lock word and the flag. False when
// the object cannot be made or belongs to another user.
bool CreateSyncSharedMemory(const std::string& name = SyncSharedMemoryName());

class SyncSharedMemory {
  public:
    // Opens and maps the object; nullptr when it does not exist, belongs to
    // another user or is smaller than the record.
    static std::unique_ptr<SyncSharedMemory> Open(const std::string& name = SyncSharedMemoryName());
    ~SyncSharedMemory();
    SyncSharedMemory(const SyncSharedMemory&) = delete;
    SyncSharedMemory& operator=(const SyncSharedMemory&) = delete;

    // The flag read under the lock; nothing when the lock was not had in time.
    std::optional<bool> Forwarding();
    // Writes the flag under the lock; false when the lock was not had in time.
    bool SetForwarding(bool on);

  private:
    struct Mapping;
    explicit SyncSharedMemory(std::unique_ptr<Mapping> mapping);
    std::unique_ptr<Mapping> mapping_;
};

}  // namespace Lumoba::App
