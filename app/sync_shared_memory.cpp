/*
 * Creates, checks and maps the per-user POSIX shared-memory object that holds the split-screen
 * forwarding flag and the spin mutex guarding it. CreateSyncSharedMemory, run by the main process,
 * makes or reuses the object, sizes it and zeroes the lock word and flag. SyncSharedMemory::Open
 * needs the object to exist already, and it refuses one owned by another user or too small.
 * Forwarding and SetForwarding touch the flag only while holding the mutex, waiting at most
 * kSyncLockWaitMs for it.
 */
#include "app/sync_shared_memory.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/interprocess/sync/spin/mutex.hpp>
#include <cstring>

namespace Lumoba::App {

namespace bip = boost::interprocess;
using SpinMutex = bip::ipcdetail::spin_mutex;

// The lock word is the mutex itself: zeroed memory is an unlocked mutex.
static_assert(sizeof(SpinMutex) == 4, "the record's lock word is 32 bits");

namespace {

// The object is usable only when it is the caller's own; it is kept private.
bool IsOwnObject(const bip::shared_memory_object& shm) {
    // The mapping handle is the object's file descriptor, so fstat reports the object's owner and
    // mode.
    const int fd = shm.get_mapping_handle().handle;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return false;
    // Any group or other permission bits on the caller's own object are narrowed to 0600.
    if ((st.st_mode & 0077) != 0) ::fchmod(fd, 0600);
    return true;
}

bip::offset_t ObjectSize(const bip::shared_memory_object& shm) {
    bip::offset_t size = 0;
    // A failed size query counts as size 0: Create then grows the object, and Open refuses it.
    return shm.get_size(size) ? size : 0;
}

}  // namespace

std::string SyncSharedMemoryName() {
    return std::string(kSyncSharedMemoryBaseName) + "-" + std::to_string(::geteuid());
}

bool CreateSyncSharedMemory(const std::string& name) {
    try {
        bip::shared_memory_object shm;
        try {
            bip::permissions mode;
            mode.set_permissions(0600);
            bip::shared_memory_object created(bip::create_only, name.c_str(), bip::read_write,
                                              mode);
            // The swap moves the newly created object out of the inner block into shm, which the
            // rest of the function uses.
            shm.swap(created);
        } catch (const bip::interprocess_exception& e) {
            // Any error other than an existing object is rethrown to the outer handler, which logs
            // it and returns false.
            if (e.get_error_code() != bip::already_exists_error) throw;
            // Left by an earlier run (the object outlives the processes): taken over.
            bip::shared_memory_object existing(bip::open_only, name.c_str(), bip::read_write);
            shm.swap(existing);
            g_debug("shared memory %s from an earlier run reused", name.c_str());
        }
        if (!IsOwnObject(shm)) {
            g_warning("shared memory %s belongs to another user: page synchronisation is off",
                      name.c_str());
            return false;
        }
        if (ObjectSize(shm) < static_cast<bip::offset_t>(kSyncSharedMemorySize))
            shm.truncate(kSyncSharedMemorySize);
        bip::mapped_region region(shm, bip::read_write, 0, kSyncSharedMemorySize);
        auto* bytes = static_cast<unsigned char*>(region.get_address());
        // This clears a lock word left taken by a process of an earlier run, so later TakeLock
        // calls do not time out on it.
        std::memset(bytes + kSyncLockOffset, 0, 4);
        bytes[kSyncForwardingOffset] = 0;
        g_debug("shared_memory_sync()");
        return true;
    } catch (const bip::interprocess_exception& e) {
        g_warning("shared memory %s: %s", name.c_str(), e.what());
        return false;
    }
}

struct SyncSharedMemory::Mapping {
    bip::shared_memory_object shm;
    bip::mapped_region region;

    SpinMutex& lock() {
        return *static_cast<SpinMutex*>(static_cast<void*>(
            static_cast<unsigned char*>(region.get_address()) + kSyncLockOffset));
    }
    // Volatile, so each access reads or writes the shared byte itself and not a value the compiler
    // kept.
    volatile unsigned char& flag() {
        return static_cast<volatile unsigned char*>(region.get_address())[kSyncForwardingOffset];
    }
    bool TakeLock() {
        const auto deadline = boost::posix_time::microsec_clock::universal_time() +
                              boost::posix_time::milliseconds(kSyncLockWaitMs);
        // timed_lock spins until an absolute deadline on the universal-time clock. False means the
        // lock word stayed taken for kSyncLockWaitMs.
        return lock().timed_lock(deadline);
    }
};

std::unique_ptr<SyncSharedMemory> SyncSharedMemory::Open(const std::string& name) {
    try {
        auto mapping = std::make_unique<Mapping>();
        bip::shared_memory_object shm(bip::open_only, name.c_str(), bip::read_write);
        if (!IsOwnObject(shm)) {
            g_warning("shared memory %s belongs to another user: not used", name.c_str());
            return nullptr;
        }
        // A shorter object would fault when the record is touched.
        if (ObjectSize(shm) < static_cast<bip::offset_t>(kSyncSharedMemorySize)) {
            g_warning("shared memory %s is smaller than its record: not used", name.c_str());
            return nullptr;
        }
        // The object and its region are moved into the Mapping, so they stay open and mapped for
        // the life of the returned SyncSharedMemory.
        mapping->shm.swap(shm);
        bip::mapped_region region(mapping->shm, bip::read_write, 0, kSyncSharedMemorySize);
        mapping->region.swap(region);
        return std::unique_ptr<SyncSharedMemory>(new SyncSharedMemory(std::move(mapping)));
    } catch (const bip::interprocess_exception& e) {
        g_message("shared memory %s: %s", name.c_str(), e.what());
        return nullptr;
    }
}

SyncSharedMemory::SyncSharedMemory(std::unique_ptr<Mapping> mapping)
    : mapping_(std::move(mapping)) {}

SyncSharedMemory::~SyncSharedMemory() = default;

std::optional<bool> SyncSharedMemory::Forwarding() {
    if (!mapping_->TakeLock()) return std::nullopt;
    const bool on = mapping_->flag() != 0;
    // The lock is released right after the one-byte read, so it is held only briefly.
    mapping_->lock().unlock();
    return on;
}

bool SyncSharedMemory::SetForwarding(bool on) {
    if (!mapping_->TakeLock()) return false;
    mapping_->flag() = on ? 1 : 0;
    mapping_->lock().unlock();
    return true;
}

}  // namespace Lumoba::App
