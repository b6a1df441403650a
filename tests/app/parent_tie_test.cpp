#include "app/parent_tie.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace Lumoba::App;

namespace {

// Runs `body` in a child process; its exit code, or 128 + signal.
template <typename F>
int InChild(F body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Running: neither gone nor a zombie waiting for whoever collects it.
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace

TEST(ParentTieTest, OnlyTheRealParentIsAccepted) {
    struct Case {
        const char* claim;
        pid_t (*expected)();
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"the real parent", [] { return ::getppid(); }, true},
        {"init", [] { return pid_t{1}; }, false},
        {"no process", [] { return pid_t{0}; }, false},
        {"the process itself", [] { return ::getpid(); }, false},
        {"another process", [] { return ::getppid() + 1; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claim);
        EXPECT_EQ(InChild([&] { return TieToParentProcess(c.expected()) ? 0 : 1; }),
                  c.accepted ? 0 : 1);
    }
}

TEST(ParentTieTest, TheTiedProcessEndsWithItsParent) {
    // This process -> middle -> tied. The middle one ends; the tied one must follow.
    struct Report {
        pid_t pid;
        int tied;
    };
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() == 0) {
            const Report report{::getpid(), TieToParentProcess(::getppid()) ? 1 : 0};
            (void)!::write(fds[1], &report, sizeof report);
            ::pause();
            ::_exit(0);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    Report report{};
    ASSERT_EQ(::read(fds[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
    ::close(fds[0]);
    const pid_t tied = report.pid;
    const bool ok = report.tied == 1;
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Alive(tied));
    ::kill(middle, SIGKILL);
    ::waitpid(middle, nullptr, 0);
    // The tied process is not our child: whoever collects it, it stops running.
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = !Alive(tied);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) ::kill(tied, SIGKILL);
    EXPECT_TRUE(gone);
}
