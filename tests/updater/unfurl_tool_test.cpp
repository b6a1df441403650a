// The Unfurl program: it waits for the updater, checks the package's signature,
// switches the program folder to the new version in one step, records the version
// and starts the program; it goes back to the old version when the new one does
// not start; a package it refuses leaves the old version untouched and starts it;
// killed at any moment or at any of its steps, it leaves the whole old or the
// whole new version.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "stores/installed_version.h"
#include "tests/support/xdg_folders.h"
#include "tests/updater/updater_test_support.h"
#include "updater/pending_version.h"
#include "updater/process_wait.h"
#include "updater/program_folder_switch.h"
#include "updater/publisher_key.h"
#include "updater/test_stop.h"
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
        // The registry Unfurl records the version in is this test's own.
        xdg_ = Testing::UseTemporaryXdgFolders("unfurl");
        ASSERT_TRUE(Utils::RecordInstalledVersionIfMissing("1.0"));
    }
    void TearDown() override {
        std::error_code ec;
        if (!xdg_.empty()) fs::remove_all(xdg_, ec);
    }
    fs::path xdg_;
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

constexpr int kFiles = 24;
constexpr std::size_t kBytes = 3 << 20;
std::string name(int i) { return "lib/part" + std::to_string(i) + ".so"; }

// How many of the files are the new version's; every file must be old or new.
int NewFiles(const fs::path& app) {
    int newer = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string bytes = ReadBytes(app / name(i));
        const bool isOld = bytes == Testing::PatternBytes(1000 + i, i);
        const bool isNew = bytes == Testing::PatternBytes(kBytes + i, 100 + i);
        EXPECT_TRUE(isOld || isNew) << name(i) << " has " << bytes.size() << " bytes";
        newer += isNew;
    }
    return newer;
}

TEST_F(UnfurlTool, KilledWhileUnpackingLeavesEveryFileWholeOldOrNew) {
    ScratchFolder dir;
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
        const int newer = NewFiles(app);
        EXPECT_TRUE(newer == 0 || newer == kFiles) << newer << " of " << kFiles << " files new";
        std::printf("killed after %d ms: %d of %d files new\n", delayMs, newer, kFiles);
        // A later run finishes the job and clears what the killed one left.
        EXPECT_EQ(
            WaitExit(StartUnfurl(Args(dir / "test.zip", app, fs::path("/bin/true"), EndedPid()))),
            0);
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(ReadBytes(app / name(i)), Testing::PatternBytes(kBytes + i, 100 + i));
        for (const auto& e : fs::directory_iterator(app))
            EXPECT_FALSE(e.path().filename().string().starts_with(".unfurl-")) << e.path();
        EXPECT_FALSE(fs::exists(SideFolderOf(app)));
    }
}

// Stopped (through the test hook) at each of its steps and killed there, Unfurl
// leaves the whole old version before the switch and the whole new one from the
// switch on, the recorded version following it; a later run finishes the job and
// removes what the killed one left beside the folder.
TEST_F(UnfurlTool, KilledAtEveryStepOfTheSwitchLeavesTheWholeOldOrTheWholeNewVersion) {
    ScratchFolder dir;
    for (int i = 0; i < kFiles; ++i)
        WriteBytes(dir / "new" / name(i), Testing::PatternBytes(kBytes + i, 100 + i));
    ASSERT_TRUE(Testing::MakeZip(dir / "test.zip", {"--dir", (dir / "new").string()}));
    publisher_.SignBeside(dir / "test.zip");
    ASSERT_TRUE(KeepPendingVersion(dir / "test.zip", {"2.0", "1.0"}));
    const fs::path app = dir / "app";
    struct Case {
        const char* step;
        bool switched;
        const char* version;
    };
    const Case cases[] = {{"checked", false, "1.0"}, {"building", false, "1.0"},
                          {"built", false, "1.0"},   {"switched", true, "1.0"},
                          {"recorded", true, "2.0"}, {"started", true, "2.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        fs::remove_all(app);
        for (int i = 0; i < kFiles; ++i)
            WriteBytes(app / name(i), Testing::PatternBytes(1000 + i, i));
        ASSERT_TRUE(Utils::WriteInstalledVersion("1.0"));
        ::setenv(kTestStopVariable, c.step, 1);
        const pid_t unfurl =
            StartUnfurl(Args(dir / "test.zip", app, fs::path("/bin/true"), EndedPid()));
        ::unsetenv(kTestStopVariable);
        // Wait (generously) until it has stopped itself at the step.
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + 60s;
        pid_t seen = 0;
        while ((seen = ::waitpid(unfurl, &status, WUNTRACED | WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(seen, unfurl);
        ASSERT_TRUE(WIFSTOPPED(status)) << "did not reach the step";
        ::kill(unfurl, SIGKILL);
        ::waitpid(unfurl, nullptr, 0);
        EXPECT_EQ(NewFiles(app), c.switched ? kFiles : 0);
        EXPECT_EQ(Utils::ReadInstalledVersion(), c.version);
        // A later run finishes the job and clears what the killed one left.
        EXPECT_EQ(
            WaitExit(StartUnfurl(Args(dir / "test.zip", app, fs::path("/bin/true"), EndedPid()))),
            0);
        EXPECT_EQ(NewFiles(app), kFiles);
        EXPECT_EQ(Utils::ReadInstalledVersion(), "2.0");
        EXPECT_FALSE(fs::exists(SideFolderOf(app)));
    }
}

// A new version that ends with an error or dies at once is replaced by the old
// one again, which is started; the previous version is recorded again. One that
// keeps running stays, and the old folder beside it is removed.
TEST_F(UnfurlTool, ANewVersionThatDoesNotStartIsRolledBack) {
    ScratchFolder dir;
    const std::string oldProgram = "#!/bin/sh\necho old > \"$(dirname \"$0\")/ran\"\n";
    struct Case {
        const char* why;
        const char* program;  // the new version's program
        int status;           // Unfurl's
        bool kept;
    };
    const Case cases[] = {
        {"exits with an error", "#!/bin/sh\nexit 3\n", 5, false},
        {"crashes", "#!/bin/sh\nkill -SEGV $$\n", 5, false},
        {"keeps running", "#!/bin/sh\necho new > \"$(dirname \"$0\")/ran\"\nexec sleep 10\n", 0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WriteBytes(dir / "new" / "LumobaBox", c.program);
        fs::permissions(dir / "new" / "LumobaBox", fs::perms(0755));
        WriteBytes(dir / "new" / "skin" / "a.xml", "<new/>");
        ASSERT_TRUE(Testing::MakeZip(dir / "test.zip", {"--dir", (dir / "new").string()}));
        publisher_.SignBeside(dir / "test.zip");
        ASSERT_TRUE(KeepPendingVersion(dir / "test.zip", {"2.0", "1.0"}));
        const fs::path app = dir / "app";
        fs::remove_all(app);
        WriteBytes(app / "LumobaBox", oldProgram);
        fs::permissions(app / "LumobaBox", fs::perms(0755));
        WriteBytes(app / "skin" / "a.xml", "<old/>");
        ASSERT_TRUE(Utils::WriteInstalledVersion("1.0"));

        EXPECT_EQ(WaitExit(StartUnfurl(Args(dir / "test.zip", app, app / "LumobaBox", EndedPid()))),
                  c.status);
        EXPECT_EQ(ReadBytes(app / "skin" / "a.xml"), c.kept ? "<new/>" : "<old/>");
        EXPECT_EQ(ReadBytes(app / "LumobaBox"), c.kept ? c.program : oldProgram);
        EXPECT_EQ(Utils::ReadInstalledVersion(), c.kept ? "2.0" : "1.0");
        EXPECT_FALSE(fs::exists(SideFolderOf(app)));
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(app / "ran") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(ReadBytes(app / "ran"), c.kept ? "new\n" : "old\n");
    }
}

}  // namespace
}  // namespace Lumoba::Updater
