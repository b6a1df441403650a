/*
 * Starts browser processes with posix_spawn. SpawnBrowserProcess turns the composed command line
 * back into argv and builds the child's environment; for an account tab it hands the credentials
 * through an inherited pipe descriptor named in an environment variable. The two
 * StartBrowserProcess overloads compose the line for an ordinary or an account tab and pass it on,
 * and a detached thread waits for each child.
 */
#include "app/browser_process_launcher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "app/browser_command_line.h"
#include "app/command_line.h"
#include "app/credential_channel.h"
#include "platform/paths.h"

extern char** environ;

namespace Lumoba::App {

namespace {

// Collects the child's exit status so it does not stay behind as a zombie.
void ReapInBackground(pid_t pid) {
    // The thread is detached, so nothing joins it; it ends when waitpid returns, and waitpid is
    // retried only when a signal interrupted it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

std::optional<pid_t> SpawnBrowserProcess(const std::string& executable,
                                         std::string_view commandLine,
                                         const std::map<std::string, std::string>* credentials) {
    // The line must start with the executable path followed by a blank; for path "/opt/a b/x" and
    // line "/opt/a b/x --browser ...", argv[0] is "/opt/a b/x" and only the text after that blank
    // is split.
    if (executable.empty() || !commandLine.starts_with(executable) ||
        commandLine.size() <= executable.size() || commandLine[executable.size()] != ' ') {
        return std::nullopt;
    }
    // argv[0] is the path as it is (it may hold blanks); the rest is split on
    // single blanks, keeping empty pieces, so joining gives the same text.
    std::vector<std::string> args = {executable};
    for (auto& piece : SplitOnBlanks(commandLine.substr(executable.size() + 1))) {
        args.push_back(std::move(piece));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    // Any inherited value of the credential variable is dropped, so a child gets one only from
    // this call's own pipe.
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, kCredentialFdVariable, std::strlen(kCredentialFdVariable)) == 0 &&
            (*e)[std::strlen(kCredentialFdVariable)] == '=') {
            continue;
        }
        envStrings.emplace_back(*e);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int credentialFd = -1;
    if (credentials) {
        auto fd = OpenCredentialPipe(*credentials);
        // When the pipe cannot be opened, nothing is started.
        if (!fd) {
            posix_spawn_file_actions_destroy(&actions);
            return std::nullopt;
        }
        credentialFd = *fd;
        // dup2 onto itself clears close-on-exec in the child only.
        posix_spawn_file_actions_adddup2(&actions, credentialFd, credentialFd);
        envStrings.push_back(std::string(kCredentialFdVariable) + "=" +
                             std::to_string(credentialFd));
    }
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the descriptor is closed whether or not the spawn succeeded; after a
    // successful spawn the child holds its own inherited copy.
    if (credentialFd >= 0) ::close(credentialFd);
    if (rc != 0) return std::nullopt;
    ReapInBackground(pid);
    return pid;
}

bool StartBrowserProcess(std::string_view url, int tabId, Platform::HWND frameWindow,
                         int sessionSlot) {
    std::string exe = Platform::ExecutablePath().string();
    auto line = ComposeBrowserCommandLine(exe, url, frameWindow, ::getpid(), tabId, sessionSlot);
    if (!line) return false;
    return SpawnBrowserProcess(exe, *line, nullptr).has_value();
}

bool StartBrowserProcess(int tabId, Platform::HWND frameWindow,
                         std::map<std::string, std::string> credentials) {
    std::string exe = Platform::ExecutablePath().string();
    // The full account line is composed first: it checks the record's keys.
    if (!ComposeAccountCommandLine(exe, tabId, frameWindow, ::getpid(), credentials)) {
        return false;
    }
    auto line = ComposeAccountLaunchCommandLine(exe, tabId, frameWindow, ::getpid(), credentials);
    if (!line) return false;
    // The child receives the credentials under the parsed names, "passWd" for the record's
    // "password" and so on; operator[] adds no keys here because both composers checked them.
    std::map<std::string, std::string> parsed = {
        {"userName", credentials["userName"]},
        {"passWd", credentials["password"]},
        {"userNameId", credentials["pageUserId"]},
        {"passWdId", credentials["pagePasswordId"]},
    };
    return SpawnBrowserProcess(exe, *line, &parsed).has_value();
}

}  // namespace Lumoba::App
