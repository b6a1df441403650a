// The shared record of page synchronisation: created and cleared by the main
// process, opened by the web windows, taken over after a crashed run, and never
// waited on without bound.
#include "app/sync_shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

using namespace Lumoba::App;

class SyncSharedMemoryTest : public ::testing::Test {
  protected:
    // Shared memory outlives processes, so the object is unlinked after each test; otherwise a
    // failed run would leave it for the next one.
    void TearDown() override { ::shm_unlink(("/" + name_).c_str()); }

    // Writes `bytes` as the whole object, as another program or a crashed run
    // may have left it.
    void Leave(const std::string& bytes, mode_t mode = 0600) {
        // O_TRUNC recreates the object holding exactly these bytes. fchmod follows because
        // shm_open applies its mode only on creation, and masked by umask.
        const int fd = ::shm_open(("/" + name_).c_str(), O_CREAT | O_RDWR | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ::fchmod(fd, mode);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    // The pid in the name keeps concurrent test processes from sharing one object.
    const std::string name_ = "Lumoba_shared_memory_test-" + std::to_string(::getpid());
};

TEST_F(SyncSharedMemoryTest, TheFlagCreatedClearedIsSharedBetweenOpenings) {
    EXPECT_EQ(SyncSharedMemory::Open(name_), nullptr) << "nothing to open before the main process";
    ASSERT_TRUE(CreateSyncSharedMemory(name_));
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm/" + name_).c_str(), &st), 0);
    // The created object is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto left = SyncSharedMemory::Open(name_);
    auto right = SyncSharedMemory::Open(name_);
    ASSERT_TRUE(left && right);
    // These are two separate mappings of one object: a flag set through left is read through
    // right.
    EXPECT_EQ(right->Forwarding(), false);
    ASSERT_TRUE(left->SetForwarding(true));
    EXPECT_EQ(right->Forwarding(), true);
    ASSERT_TRUE(left->SetForwarding(false));
    EXPECT_EQ(right->Forwarding(), false);
}

TEST_F(SyncSharedMemoryTest, ObjectsLeftBehindAreTakenOverOrRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        mode_t mode;
        bool created;  // the main process takes it over
    };
    // Every leftover here is taken over: CreateSyncSharedMemory succeeds, the flag reads false,
    // and the group and other permission bits end up cleared.
    const Case cases[] = {
        {"flag left set, lock word taken", std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8), 0600,
         true},
        {"shorter than the record", std::string("\x01\x00", 2), 0600, true},
        {"empty", std::string(), 0600, true},
        {"readable by others", std::string(8, '\0'), 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Leave(c.bytes, c.mode);
        // Open refuses anything shorter than kSyncSharedMemorySize instead of mapping past its
        // end; the 8-byte objects are long enough to open, as the lock-word test shows.
        if (c.bytes.size() < kSyncSharedMemorySize) {
            EXPECT_EQ(SyncSharedMemory::Open(name_), nullptr) << "a short record is never mapped";
        }
        ASSERT_EQ(CreateSyncSharedMemory(name_), c.created);
        auto shm = SyncSharedMemory::Open(name_);
        ASSERT_TRUE(shm);
        EXPECT_EQ(shm->Forwarding(), false);
        struct stat st {};
        ASSERT_EQ(::stat(("/dev/shm/" + name_).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0077, 0u);
        ::shm_unlink(("/" + name_).c_str());
    }
}

TEST_F(SyncSharedMemoryTest, SurvivesAKilledProcessAndTheNextStartClearsIt) {
    ASSERT_TRUE(CreateSyncSharedMemory(name_));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child sets the flag and dies by SIGKILL, so no destructor or cleanup code runs in it.
    if (child == 0) {
        auto shm = SyncSharedMemory::Open(name_);
        if (shm) shm->SetForwarding(true);
        ::kill(::getpid(), SIGKILL);  // dies while "forwarding"
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto shm = SyncSharedMemory::Open(name_);
    ASSERT_TRUE(shm);
    // The flag set by the killed child remains. A later CreateSyncSharedMemory on the same name
    // clears it in place, which the mapping opened before it sees.
    EXPECT_EQ(shm->Forwarding(), true) << "the object outlives the process";
    ASSERT_TRUE(CreateSyncSharedMemory(name_));
    EXPECT_EQ(shm->Forwarding(), false);
}

TEST_F(SyncSharedMemoryTest, ALockWordLeftTakenIsNotWaitedOnForEver) {
    // No process will ever release the lock in this object. Forwarding must return nullopt and
    // SetForwarding must fail instead of blocking, both within the 5 s bound.
    Leave(std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    auto shm = SyncSharedMemory::Open(name_);
    ASSERT_TRUE(shm);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(shm->Forwarding(), std::nullopt);
    EXPECT_FALSE(shm->SetForwarding(true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
