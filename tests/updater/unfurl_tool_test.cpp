// The Unfurl program: it waits for the updater, checks the package's signature,
// unpacks and starts the program; a package it refuses leaves the old version
// untouched and starts it; killed at any moment while unpacking, it leaves every
// file whole, old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/updater/updater_test_support.h"
#include "updater/process_wait.h"
#include "updater/publisher_key.h"
#include "updater/unfurl_command.h"

namespace Lumoba::Updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::ReadBytes;
using Testing::ScratchFolder;
using Testing::WriteBytes;

const char* const kUnfurl = LUMOBA_BINARY_DIR "/LumobaBox/Unfurl";

// A process id that has ended.
pid_t EndedPid() {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

pid_t StartUnfurl(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(kUnfurl)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(kUnfurl, argv.data());
        _exit(127);
    }
    return pid;
}

int WaitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Args(const fs::path& zip, const fs::path& target, const fs::path& exe,
                              pid_t pid) {
    return {"/file=" + zip.string(), "/outPutDir=" + target.string(), "/exe=" + exe.string(),
            "/hPid=" + std::to_string(pid)};
}

TEST(ProcessWait, EndsWhenTheProcessEndsAndGivesUpAfterItsBound) {
    EXPECT_TRUE(WaitForProcessEnd(EndedPid(), 1s));
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        _exit(0);
    }
    EXPECT_FALSE(WaitForProcessEnd(child, 200ms));
    ::kill(child, SIGKILL);
    // Ended but not yet reaped counts as ended.
    EXPECT_TRUE(WaitForProcessEnd(child, 5s));
    ::waitpid(child, nullptr, 0);
}

// The tests sign their packages with a key pair of their own.
class UnfurlTool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestHooksBuilt()) GTEST_SKIP() << "built without test hooks: no test key";
    }
    Testing::TestPublisher publisher_;
};

TEST_F(UnfurlTool, UnpacksAfterTheProcessEndedAndStartsTheProgram) {
    ScratchFolder dir;
    WriteBytes(dir / "new" / "LumobaBox", "#!/bin/sh\necho started > \"$(dirname \"$0\")/ran\"\n");
    fs::permissions(dir / "new" / "LumobaBox", fs::perms(0755));
    ASSERT_TRUE(Testing::MakeZip(dir / "test.zip", {"--dir", (dir / "new").string()}));
    publisher_.SignBeside(dir / "test.zip");
    const fs::path app = dir / "My App";
    WriteBytes(app / "LumobaBox", "old");

    const pid_t waited = ::fork();  // stands for the updater
    if (waited == 0) {
        std::this_thread::sleep_for(300ms);
        _exit(0);
    }
    const pid_t unfurl = StartUnfurl(Args(dir / "test.zip", app, app / "LumobaBox", waited));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ReadBytes(app / "LumobaBox"), "old");  // still waiting
    ::waitpid(waited, nullptr, 0);
    EXPECT_EQ(WaitExit(unfurl), 0);
    EXPECT_NE(ReadBytes(app / "LumobaBox"), "old");
    for (int i = 0; i < 100 && !fs::exists(app / "ran"); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(fs::exists(app / "ran"));
}

TEST_F(UnfurlTool, RefusedPackagesLeaveTheOldVersionAndStartIt) {
    ScratchFolder dir;
    const fs::path app = dir / "app";
    WriteBytes(app / "LumobaBox", "#!/bin/sh\necho started > \"$(dirname \"$0\")/ran\"\n");
    fs::permissions(app / "LumobaBox", fs::perms(0755));
    const std::string old = ReadBytes(app / "LumobaBox");
    const Testing::TestPublisher stranger(Testing::TestPublisher::kUntrusted);
    struct Case {
        const char* why;
        std::vector<std::string> zip;
        std::function<void(const fs::path&)> sign;
    };
    const Case cases[] = {
        {"unsafe entry",
         {"--entry", "LumobaBox=x", "--entry", "../up=x"},
         [&](const fs::path& p) { publisher_.SignBeside(p); }},
        {"not signed", {"--entry", "LumobaBox=x"}, [](const fs::path&) {}},
        {"signed with another key",
         {"--entry", "LumobaBox=x"},
         [&](const fs::path& p) { stranger.SignBeside(p); }},
        {"altered after signing",
         {"--entry", "LumobaBox=x"},
         [&](const fs::path& p) {
             publisher_.SignBeside(p);
             std::string bytes = ReadBytes(p);
             bytes[bytes.size() / 2] ^= 1;
             WriteBytes(p, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove(app / "ran");
        fs::remove(dir / "test.zip.sig");
        ASSERT_TRUE(Testing::MakeZip(dir / "test.zip", c.zip));
        c.sign(dir / "test.zip");
        EXPECT_EQ(WaitExit(StartUnfurl(Args(dir / "test.zip", app, app / "LumobaBox", EndedPid()))),
                  1);
        EXPECT_FALSE(fs::exists(dir / "up"));
        EXPECT_EQ(ReadBytes(app / "LumobaBox"), old);
        for (int i = 0; i < 600 && !fs::exists(app / "ran"); ++i) std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(fs::exists(app / "ran"));
    }
}

TEST_F(UnfurlTool, BadArgumentsChangeNothing) {
    ScratchFolder dir;
    WriteBytes(dir / "app" / "LumobaBox", "old");
    EXPECT_EQ(WaitExit(StartUnfurl({"/file=" + (dir / "test.zip").string()})), 2);
    EXPECT_EQ(ReadBytes(dir / "app" / "LumobaBox"), "old");
}

TEST_F(UnfurlTool, KilledWhileUnpackingLeavesEveryFileWholeOldOrNew) {
    ScratchFolder dir;
    constexpr int kFiles = 24;
    constexpr std::size_t kBytes = 3 << 20;
    auto name = [](int i) { return "lib/part" + std::to_string(i) + ".so"; };
    for (int i = 0; i < kFiles; ++i)
        WriteBytes(dir / "new" / name(i), Testing::PatternBytes(kBytes + i, 100 + i));
    ASSERT_TRUE(Testing::MakeZip(dir / "test.zip", {"--dir", (dir / "new").string()}));
    publisher_.SignBeside(dir / "test.zip");

    const fs::path app = dir / "app";
    // Kill after growing delays (early, while staging, after the end), and -1: at the
    // moment the first file has been replaced, in the middle of the renames.
    for (int delayMs : {0, 20, 60, 120, 250, 400, 700, 1200, 3000, -1}) {
        SCOPED_TRACE(delayMs);
        fs::remove_all(app);
        for (int i = 0; i < kFiles; ++i)
            WriteBytes(app / name(i), Testing::PatternBytes(1000 + i, i));
        const pid_t unfurl =
            StartUnfurl(Args(dir / "test.zip", app, fs::path("/bin/true"), EndedPid()));
        if (delayMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        } else {
            const auto until = std::chrono::steady_clock::now() + 30s;
            const auto firstOld = Testing::PatternBytes(1000, 0);
            while (fs::file_size(app / name(0)) == firstOld.size() &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(100us);
            }
        }
        ::kill(unfurl, SIGKILL);
        ::waitpid(unfurl, nullptr, 0);
        int newer = 0;
        for (int i = 0; i < kFiles; ++i) {
            const std::string bytes = ReadBytes(app / name(i));
            const bool isOld = bytes == Testing::PatternBytes(1000 + i, i);
            const bool isNew = bytes == Testing::PatternBytes(kBytes + i, 100 + i);
            EXPECT_TRUE(isOld || isNew) << name(i) << " has " << bytes.size() << " bytes";
            newer += isNew;
        }
        std::printf("killed after %d ms: %d of %d files new\n", delayMs, newer, kFiles);
        // A later run finishes the job and clears what the killed one left.
        EXPECT_EQ(
            WaitExit(StartUnfurl(Args(dir / "test.zip", app, fs::path("/bin/true"), EndedPid()))),
            0);
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(ReadBytes(app / name(i)), Testing::PatternBytes(kBytes + i, 100 + i));
        for (const auto& e : fs::directory_iterator(app))
            EXPECT_FALSE(e.path().filename().string().starts_with(".unfurl-")) << e.path();
    }
}

}  // namespace
}  // namespace Lumoba::Updater
