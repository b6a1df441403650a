/*
 * Tests the crash hook's pieces and the hook as a whole. The signal-safe text builder and the
 * identity read from a command line are checked directly. When LUMOBA_MISHAP_PATH is defined, each
 * crash test spawns the helper program with the real library inside a temporary XDG folder, waits
 * for it to die, and then inspects the crash folder. The old reports are cleared before each
 * crash, so finding exactly one report ties it to that crash.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "programs/mishap/signal_safe_text.h"
#include "programs/mishap/start_identity.h"
#include "tests/support/xdg_folders.h"

// posix_spawn is handed this environment, so the XDG_CACHE_HOME and MISHAP_SET_TAB values the
// tests set reach the helper.
extern char** environ;

namespace Lumoba::Mishap {
namespace {

namespace fs = std::filesystem;

TEST(SignalSafeText, FormatsNumbersAndTimes) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // 951782400 / 86400 = 11016 days: 10957 days reach 2000-01-01, and 31 + 28 more land on 29
    // February. The -1 case checks that negative seconds roll back into the previous day.
    const Case times[] = {
        {0, "1970-01-01 00:00:00 UTC"},
        {951782400, "2000-02-29 00:00:00 UTC"},  // a leap day of a century year
        {1798761599, "2026-12-31 23:59:59 UTC"},
        {-1, "1969-12-31 23:59:59 UTC"},
    };
    for (const auto& c : times) {
        SignalSafeText text;
        EXPECT_STREQ(text.AddUtcTime(c.seconds).data(), c.text) << c.seconds;
    }
    SignalSafeText numbers;
    // The magnitude of INT64_MIN is larger than INT64_MAX, so this case checks that the formatter
    // still prints every digit.
    numbers.AddNumber(0).Add(" ").AddNumber(-42).Add(" ").AddNumber(INT64_MIN);
    EXPECT_STREQ(numbers.data(), "0 -42 -9223372036854775808");

    // What does not fit is cut off, never written past the buffer.
    SignalSafeText full;
    // The string overfills the buffer by 100 bytes. The buffer is already full, so AddNumber(123)
    // adds nothing, and the text is exactly the first kCapacity 'x's.
    const std::string big(SignalSafeText::kCapacity + 100, 'x');
    full.Add(big.c_str()).AddNumber(123);
    EXPECT_EQ(full.size(), SignalSafeText::kCapacity);
    EXPECT_EQ(std::string(full.data()), big.substr(0, SignalSafeText::kCapacity));
}

TEST(StartIdentity, RoleAndTabFromTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* role;
        const char* tab;
    };
    // A tab of "-" means no usable n: field was found. "n:7;rm" is refused because it is not all
    // digits.
    const Case cases[] = {
        {{"/opt/l/LumobaBox"}, "main", "-"},
        {{"/opt/l/LumobaBox", "--default"}, "main", "-"},
        {{"/opt/l/LumobaBox", "--browser", "http://a/", "c:", "h:99", "p:12", "n:7", "e:0", ""},
         "browser",
         "7"},
        // The tab id is taken only when it is digits.
        {{"/opt/l/LumobaBox", "--browser", "http://a/", "c:", "n:7;rm", "e:0"}, "browser", "-"},
        {{"/opt/l/LumobaBox", "--plugin"}, "plugin", "-"},
        // The program's own name never counts as a flag.
        {{"--browser"}, "main", "-"},
    };
    for (const auto& c : cases) {
        // The program name comes from the path argument, not from args[0]: it is "LumobaBox" even
        // in the case whose args[0] is "--browser".
        const auto id = IdentityFromArguments("/opt/l/LumobaBox", c.args);
        EXPECT_EQ(id.program, "LumobaBox");
        EXPECT_EQ(id.role, c.role) << c.args.size();
        EXPECT_EQ(id.tab, c.tab) << c.args.size();
    }
}

#ifdef LUMOBA_MISHAP_PATH

// Whether the helper ended of `sig`. Under AddressSanitizer the previous handler
// the hook hands the signal back to is the sanitizer's, which reports and ends
// the process its own way (an exit status, or SIGABRT); the process still never
// goes on.
void ExpectDiedOf(int status, int sig) {
#if defined(__SANITIZE_ADDRESS__)
    (void)sig;
    // Either a signal or a nonzero exit is accepted here, since the sanitizer may end the process
    // either way.
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
        << "status " << status;
#else
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
#endif
}

// Builds on the temporary XDG folder fixture; its root_ also holds the files that capture the
// helper's stdout and stderr.
class MishapCrashTest : public Testing::TempXdgFolder {
  protected:
    struct Outcome {
        int status = -1;
        std::string output;
    };

    // Runs the helper with the real library; its output is returned.
    Outcome Crash(const std::string& kind) {
        const fs::path out = root_ / ("out-" + kind);
        // The helper path, the library, the crash kind, and then a browser command line whose n:7
        // the report must show as tab 7.
        std::vector<std::string> argv = {LUMOBA_MISHAP_CRASHER,
                                         LUMOBA_MISHAP_PATH,
                                         kind,
                                         "--browser",
                                         "http://a/",
                                         "c:",
                                         "h:99",
                                         "p:12",
                                         "n:7",
                                         "e:0"};
        std::vector<char*> args;
        // posix_spawn needs mutable char pointers, so argv has to stay alive until the spawn
        // returns.
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The helper's stdout goes to this file, truncated first, so the output read back holds
        // only this run's "init" line.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // What a sanitizer prints of the deliberate crash is kept out of the test's output.
        const fs::path err = root_ / ("err-" + kind);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        Outcome outcome;
        // If the spawn fails, status stays -1 and the expectations on it fail instead of waiting.
        if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) {
            // Bounded: the helper ends at once; a hang is killed after 20 s.
            for (int i = 0; i < 2000; ++i) {
                // WNOHANG polling every 10 ms; 2000 rounds come to about 20 s.
                if (::waitpid(pid, &outcome.status, WNOHANG) == pid) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // On the last round the helper is killed and then reaped, so its status is filled
                // in and no zombie is left behind.
                if (i == 1999) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &outcome.status, 0);
                    ADD_FAILURE() << kind << ": the helper hung";
                }
            }
        }
        posix_spawn_file_actions_destroy(&fa);
        outcome.output = ReadFile(out);
        return outcome;
    }

    // The error_code overload means a crash folder that does not exist gives an empty list instead
    // of throwing. Only names starting with "crash-" count as reports.
    std::vector<fs::path> Reports() const {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Platform::ProgramCrashFolder(), ec))
            if (e.path().filename().string().starts_with("crash-")) found.push_back(e.path());
        return found;
    }
};

TEST_F(MishapCrashTest, EveryFatalSignalLeavesAPrivateReportAndStillKills) {
    struct Case {
        const char* kind;
        int signal;
        const char* signalLine;
    };
    // Faults raised by the processor report an address; for segv it is exactly 0x0, the null
    // write. Signals from abort() or kill() report the sending pid instead.
    const Case cases[] = {
        {"segv", SIGSEGV, "signal: 11 (SIGSEGV)\naddress: 0x0\n"},
        {"bus", SIGBUS, "signal: 7 (SIGBUS)\naddress: 0x"},
        {"fpe", SIGFPE, "signal: 8 (SIGFPE)\naddress: 0x"},
        {"ill", SIGILL, "signal: 4 (SIGILL)\naddress: 0x"},
        {"abrt", SIGABRT, "signal: 6 (SIGABRT)\nsent by: pid "},
        {"kill-segv", SIGSEGV, "signal: 11 (SIGSEGV)\nsent by: pid "},
        // A stack overflow is reported from the alternate stack.
        {"overflow", SIGSEGV, "signal: 11 (SIGSEGV)\naddress: 0x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const auto& old : Reports()) fs::remove(old);
        const Outcome outcome = Crash(c.kind);
        // This exact text shows that EpCatchInit returned 1 and that the helper printed nothing
        // else before it crashed.
        EXPECT_EQ(outcome.output, "init 1\n");
        ExpectDiedOf(outcome.status, c.signal);

        const auto reports = Reports();
        ASSERT_EQ(reports.size(), 1u);
        struct stat st {};
        ASSERT_EQ(::stat(reports[0].c_str(), &st), 0);
        // The report is readable by its owner only, and its folder is private (0700).
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(Platform::ProgramCrashFolder().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        const std::string report = ReadFile(reports[0]);
        // The program line names the helper process itself, while role and tab come from the
        // spawned command line; the version is the string passed to init.
        EXPECT_TRUE(
            report.starts_with("LumobaBox crash report\n"
                               "program: mishap_crasher\n"
                               "role: browser\n"
                               "tab: 7\n"
                               "version: Version_1.0 (build "))
            << report;
        EXPECT_NE(report.find(c.signalLine), std::string::npos) << report;
        // Only the first two digits of the year are checked.
        EXPECT_NE(report.find("\ntime: 20"), std::string::npos) << report;
        // The backtrace names the modules and, where exported, the functions.
        const auto trace =
            report.find("backtrace (addr2line -f -C -e MODULE OFFSET names a line):\n");
        ASSERT_NE(trace, std::string::npos) << report;
        // The backtrace must show frames from both the helper and the hook library.
        EXPECT_NE(report.find("mishap_crasher(", trace), std::string::npos) << report;
        EXPECT_NE(report.find("Mishap.so(", trace), std::string::npos) << report;
        const std::string name = reports[0].filename().string();
        EXPECT_TRUE(name.ends_with(".txt")) << name;
    }
}

// The helper calls EpCatchSetTab(12) after init, so the report must show tab 12 instead of the
// command line's 7, with the role still browser.
TEST_F(MishapCrashTest, ATabTakenOverLaterIsTheOneReported) {
    ::setenv("MISHAP_SET_TAB", "12", 1);
    const Outcome outcome = Crash("segv");
    ::unsetenv("MISHAP_SET_TAB");
    EXPECT_EQ(outcome.output, "init 1\n");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(ReadFile(reports[0]).find("\nrole: browser\ntab: 12\n"), std::string::npos)
        << ReadFile(reports[0]);
}

TEST_F(MishapCrashTest, WithoutAUsableCrashFolderTheProcessDiesAsBefore) {
    // Five 200-character components, over 1000 characters on top of root_.
    const std::string deep = (root_ / std::string(200, 'd') / std::string(200, 'e') /
                              std::string(200, 'f') / std::string(200, 'g') / std::string(200, 'h'))
                                 .string();
    // The cache folder is a file, so no folder can be made; or its path is too
    // long for a report's name. The hook stays out either way.
    for (const std::string& cache : {(root_ / "cache").string(), deep}) {
        SCOPED_TRACE(cache.size());
        // The file is written in both rounds. In the first round XDG_CACHE_HOME names this file,
        // so no folder can be made there.
        WriteFile(root_ / "cache", "not a folder");
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        const Outcome outcome = Crash("segv");
        // "init 0": init declines, and the default action of the signal still ends the process.
        EXPECT_EQ(outcome.output, "init 0\n");
        ExpectDiedOf(outcome.status, SIGSEGV);
    }
}

TEST_F(MishapCrashTest, AnExistingFolderIsMadePrivate) {
    fs::create_directories(Platform::ProgramCrashFolder());
    // perms::all opens the folder to 0777 before the crash; afterwards it must be 0700.
    fs::permissions(Platform::ProgramCrashFolder(), fs::perms::all);
    const Outcome outcome = Crash("abrt");
    EXPECT_EQ(outcome.output, "init 1\n");
    struct stat st {};
    ASSERT_EQ(::stat(Platform::ProgramCrashFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Reports().size(), 1u);
}

#endif

}  // namespace
}  // namespace Lumoba::Mishap
