/*
 * Works out whether Unfurl runs elevated through pkexec and for which user, captures the updater's
 * environment while it still runs, and lets work run under that user's identity in a forked child.
 * When not elevated, everything runs directly as the current process.
 */
#include "programs/unfurl/as_invoker.h"

#include <grp.h>
#include <pwd.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Lumoba::Updater {

namespace {

// The environment of a running process (NUL-separated in /proc), read while it lives.
std::vector<std::string> EnvironmentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> env;
    std::size_t start = 0;
    while (start < all.size()) {
        // The last entry may lack a closing NUL and is still taken.
        const std::size_t end = all.find('\0', start);
        env.push_back(
            all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return env;
}

// The user pkexec ran us for, when we run elevated through it.
std::optional<uid_t> ElevatedFor() {
    const char* text = std::getenv("PKEXEC_UID");
    // Elevated only when the real uid is 0 and PKEXEC_UID is non-empty.
    if (::getuid() != 0 || !text || !*text) return std::nullopt;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(text, &end, 10);
    // Trailing non-digits reject the value.
    if (*end != '\0') return std::nullopt;
    return static_cast<uid_t>(uid);
}

}  // namespace

Invoker InvokerOf(pid_t updater) {
    Invoker invoker;
    invoker.user = ElevatedFor();
    if (invoker.user) invoker.environment = EnvironmentOf(updater);
    return invoker;
}

bool BecomeInvoker(const Invoker& invoker) {
    if (!invoker.user) return true;
    const passwd* pw = ::getpwuid(*invoker.user);
    // Groups and gid are set before setuid, since they cannot be changed once root is given up.
    if (!pw || ::initgroups(pw->pw_name, pw->pw_gid) != 0 || ::setgid(pw->pw_gid) != 0 ||
        ::setuid(*invoker.user) != 0) {
        return false;
    }
    // An empty captured environment leaves the current one in place.
    if (!invoker.environment.empty()) {
        ::clearenv();
        // The strings stay for the life of the process, as putenv needs.
        for (const std::string& entry : invoker.environment) ::putenv(::strdup(entry.c_str()));
    }
    return true;
}

bool RunAsInvoker(const Invoker& invoker, const std::function<bool()>& work) {
    if (!invoker.user) return work();
    const pid_t child = ::fork();
    if (child < 0) return false;
    // The child exits 0 only when both becoming the invoker and work succeed; _exit skips the
    // parent's atexit handlers and stdio flushing.
    if (child == 0) _exit(BecomeInvoker(invoker) && work() ? 0 : 1);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    // A failed wait or a death by signal counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace Lumoba::Updater
