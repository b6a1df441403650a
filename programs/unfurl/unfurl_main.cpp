// Unfurl "/file=<package>" "/outPutDir=<folder>" "/exe=<program>" "/hPid=<pid>"
//
// Waits until process <pid> (the updater) has ended, at most 60 seconds (then it
// gives up without touching anything), checks the package's signature (the file
// "<package>.sig" beside it, with the publisher's key; a package that is not signed
// or does not match is not unpacked), unpacks the ZIP package over the folder
// (each file whole: old or new, never half-written; nothing at all when the
// package is refused) and starts the program. The program is started in every
// case after the wait, so the user gets the old version back when the package
// could not be used.
//
// Started through pkexec (the folder is not the user's), it starts the program as
// the user who asked for it, with the updater's environment.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "updater/package_signature.h"
#include "updater/package_unpack.h"
#include "updater/process_wait.h"
#include "updater/unfurl_command.h"

namespace {

using namespace Lumoba::Updater;

constexpr auto kWaitLimit = std::chrono::seconds(60);

// The environment of a running process (NUL-separated in /proc), read while it lives.
std::vector<std::string> EnvironmentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> env;
    std::size_t start = 0;
    while (start < all.size()) {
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
    if (::getuid() != 0 || !text || !*text) return std::nullopt;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(text, &end, 10);
    if (*end != '\0') return std::nullopt;
    return static_cast<uid_t>(uid);
}

// Starts `exe` in a session of its own; as `user` with `env` when given.
bool StartProgram(const std::filesystem::path& exe, std::optional<uid_t> user,
                  const std::vector<std::string>& env) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) ::dup2(null, 0);
        ::close_range(3, ~0U, 0);
        if (user) {
            const passwd* pw = ::getpwuid(*user);
            if (!pw || ::initgroups(pw->pw_name, pw->pw_gid) != 0 || ::setgid(pw->pw_gid) != 0 ||
                ::setuid(*user) != 0) {
                _exit(127);
            }
        }
        const std::string folder = exe.parent_path().string();
        if (::chdir(folder.c_str()) != 0) _exit(127);
        std::string path = exe.string();
        char* argv[] = {path.data(), nullptr};
        if (user && !env.empty()) {
            std::vector<std::string> copy = env;
            std::vector<char*> envp;
            for (auto& e : copy) envp.push_back(e.data());
            envp.push_back(nullptr);
            ::execve(argv[0], argv, envp.data());
        } else {
            ::execv(argv[0], argv);
        }
        _exit(127);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto request = ParseUnfurlArguments(args, error);
    if (!request) {
        std::fprintf(stderr, "Unfurl: %s\n", error.c_str());
        return 2;
    }
    const auto user = ElevatedFor();
    const std::vector<std::string> env =
        user ? EnvironmentOf(request->waitPid) : std::vector<std::string>{};

    // Tell the starter we run, then let go of its pipe: from here on (and for the
    // program started at the end) the standard output is the standard error.
    std::fwrite(kUnfurlReadyLine.data(), 1, kUnfurlReadyLine.size(), stdout);
    std::fflush(stdout);
    ::dup2(2, 1);

    if (!WaitForProcessEnd(request->waitPid, kWaitLimit)) {
        std::fprintf(stderr, "Unfurl: process %d still runs after %lld s; nothing was changed\n",
                     static_cast<int>(request->waitPid),
                     static_cast<long long>(kWaitLimit.count()));
        return 3;
    }
    // The package's signature (kept beside it by the updater) is checked again here,
    // over the file as it is now, before anything is written.
    const auto signature = CheckKeptSignature(request->file);
    const bool signedWell = signature == Lumoba::Platform::SignatureCheck::Valid;
    if (!signedWell) error = SignatureProblem(signature) + "; nothing was changed";
    const bool unpacked = signedWell && UnpackPackage(request->file, request->outputDir, error);
    if (!unpacked)
        std::fprintf(stderr, "Unfurl: %s\n", error.c_str());
    else
        std::fprintf(stderr, "Unfurl: %s unpacked into %s\n", request->file.c_str(),
                     request->outputDir.c_str());
    if (!StartProgram(request->exe, user, env)) {
        std::fprintf(stderr, "Unfurl: cannot start %s\n", request->exe.c_str());
        return 4;
    }
    return unpacked ? 0 : 1;
}
