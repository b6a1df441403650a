/*
 * Waits for a process that need not be our child to end. It prefers a pidfd, which poll reports
 * readable at exit, and falls back to sampling /proc every 50 ms when pidfd_open is missing or
 * fails for a reason other than the process being gone.
 */
#include "updater/process_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

namespace Lumoba::Updater {

namespace {

// From /proc: false when the process is gone or a zombie.
bool Alive(pid_t pid) {
    // EPERM still means the process exists, so only ESRCH ends the check here; the /proc state
    // then tells a zombie from a live process.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The command name in parentheses may itself contain ')', so the last one is taken; the state
    // letter follows it after one space.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace

bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
#ifdef SYS_pidfd_open
    // A process descriptor becomes readable when the process ends.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0 && errno == ESRCH) return true;
    if (fd >= 0) {
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
            if (n < 0 && errno == EINTR) continue;
            ::close(fd);
            return n > 0;
        }
    }
#endif
    while (Alive(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace Lumoba::Updater
