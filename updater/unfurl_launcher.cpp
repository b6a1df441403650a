/*
 * Spawns Unfurl, directly or through the elevation helper when the target folder is not writable,
 * with its output on a pipe. It then waits for the ready line within a timeout. When that line
 * does not come, it reaps the child, killing it after about two seconds, and reports its exit
 * status.
 */
#include "updater/unfurl_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace Lumoba::Updater {

namespace {

// Reads the child's output until the ready line, its end, or the deadline.
bool AwaitReady(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string seen;
    char buffer[256];
    // Output is collected across reads because the ready line may arrive split; after 4096 bytes
    // without it, the start counts as failed.
    while (seen.size() < 4096) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the child closed its output or exited before reporting.
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
        if (seen.find(kUnfurlReadyLine) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool FolderWritable(const std::filesystem::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

UnfurlStart StartUnfurl(const UnfurlCommand& command, const std::filesystem::path& target,
                        const UnfurlLaunchOptions& options) {
    UnfurlStart result;
    // A writable callback, when set, replaces the access check.
    result.elevated = options.writable ? !options.writable(target) : !FolderWritable(target);
    std::vector<std::string> words;
    if (result.elevated) words.push_back(options.elevationHelper);
    words.push_back(command.tool);
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    // argv points into the strings held by words, so words must stay alive and unchanged until the
    // spawn.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.code = errno;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null and standard output is the pipe's write end; both pipe
    // descriptors themselves close on exec.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // Nothing else of ours (the bus, the display connection) goes to the tool.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    // Only the helper is looked up in PATH; the tool itself is started by its full path.
    const int spawned =
        result.elevated ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                        : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[1]);
    // The parent's write end is already closed, so the read end sees end of file once the child
    // exits.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        result.code = spawned;
        return result;
    }
    result.started =
        AwaitReady(pipeFds[0], result.elevated ? options.elevatedTimeout : options.directTimeout);
    ::close(pipeFds[0]);
    if (!result.started) {
        // Refused, missing or dead: collect its status (ending it if it hangs).
        int status = 0;
        pid_t done = 0;
        // Up to 100 checks 20 ms apart, about two seconds, before the child is killed and waited
        // for.
        for (int i = 0; i < 100 && done == 0; ++i) {
            done = ::waitpid(pid, &status, WNOHANG);
            if (done == 0) ::usleep(20000);
        }
        if (done == 0) {
            ::kill(pid, SIGKILL);
            done = ::waitpid(pid, &status, 0);
        }
        result.code = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // A failed start never reports 0: both a clean exit and a death by signal become -1.
        if (result.code == 0) result.code = -1;
    }
    return result;
}

}  // namespace Lumoba::Updater
