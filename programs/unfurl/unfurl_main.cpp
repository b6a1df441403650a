// Unfurl "/file=<package>" "/outPutDir=<folder>" "/exe=<program>" "/hPid=<pid>"
//
// Waits until process <pid> (the updater) has ended, at most 60 seconds (then it
// gives up without touching anything), checks the package's signature (the file
// "<package>.sig" beside it, with the publisher's key) and the package itself, and
// installs it as one step (updater/program_folder_switch.h): the complete new
// program folder is built beside the old one and the two are exchanged at once.
// The registry's "Version" is then set to the version the updater left beside the
// package ("<package>.version") and the program is started. When the new program
// does not start (it exits with an error or dies within kStartWatch), the folders
// are exchanged back, the previous version is recorded again and the old program
// is started. A package that is refused changes nothing and the old program is
// started, so the user always gets a working version back.
//
// Started through pkexec (the folder is not the user's), it starts the program and
// records the version as the user who asked for it, with the updater's environment.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "programs/unfurl/as_invoker.h"
#include "stores/installed_version.h"
#include "updater/package_archive.h"
#include "updater/package_signature.h"
#include "updater/pending_version.h"
#include "updater/process_wait.h"
#include "updater/program_folder_switch.h"
#include "updater/test_stop.h"
#include "updater/unfurl_command.h"

namespace {

using namespace Lumoba::Updater;
namespace fs = std::filesystem;

constexpr auto kWaitLimit = std::chrono::seconds(60);
// A new program that ends with an error or dies within this time did not start.
constexpr auto kStartWatch = std::chrono::seconds(5);

// Starts `exe` in a session of its own, as the invoker; its process id, or -1.
pid_t StartProgram(const std::filesystem::path& exe, const Invoker& invoker) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) ::dup2(null, 0);
        ::close_range(3, ~0U, 0);
        if (!BecomeInvoker(invoker)) _exit(127);
        const std::string folder = exe.parent_path().string();
        if (::chdir(folder.c_str()) != 0) _exit(127);
        std::string path = exe.string();
        char* argv[] = {path.data(), nullptr};
        ::execv(argv[0], argv);
        _exit(127);
    }
    return child;
}

// Whether the started program counts as started: still running after the watch,
// or ended on its own with status 0.
bool StartedWell(pid_t program, std::string& why) {
    if (program < 0) {
        why = "it could not be started";
        return false;
    }
    if (!WaitForProcessEnd(program, kStartWatch)) return true;
    int status = 0;
    if (::waitpid(program, &status, 0) != program) return true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    why = WIFSIGNALED(status) ? "it died of signal " + std::to_string(WTERMSIG(status))
                              : "it ended with status " + std::to_string(WEXITSTATUS(status));
    return false;
}

// Records `version` as the installed version, as the invoker.
void RecordVersion(const Invoker& invoker, const std::string& version) {
    if (!RunAsInvoker(invoker, [&] { return Lumoba::Utils::WriteInstalledVersion(version); }))
        std::fprintf(stderr, "Unfurl: the installed version %s was not recorded\n",
                     version.c_str());
}

// The old program folder stays; its program is started. Status 1.
int KeepOld(const UnfurlRequest& request, const Invoker& invoker, const std::string& why) {
    std::fprintf(stderr, "Unfurl: %s; the installed version stays\n", why.c_str());
    RemoveLeftovers(request.outputDir);
    if (StartProgram(request.exe, invoker) < 0) {
        std::fprintf(stderr, "Unfurl: cannot start %s\n", request.exe.c_str());
        return 4;
    }
    return 1;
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
    const Invoker invoker = InvokerOf(request->waitPid);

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
    const fs::path& program = request->outputDir;
    RemoveLeftovers(program);
    // The package's signature (kept beside it by the updater) is checked again here,
    // over the file as it is now, before anything is written.
    if (const auto signature = CheckKeptSignature(request->file);
        signature != Lumoba::Platform::SignatureCheck::Valid) {
        return KeepOld(*request, invoker, SignatureProblem(signature));
    }
    const auto archive = PackageArchive::Open(request->file, program, error);
    if (!archive) return KeepOld(*request, invoker, error);
    PauseForTest("checked");
    if (!BuildSideFolder(*archive, program, error)) return KeepOld(*request, invoker, error);
    PauseForTest("built");
    if (!ExchangeWithSideFolder(program, error)) return KeepOld(*request, invoker, error);
    std::fprintf(stderr, "Unfurl: %s installed into %s\n", request->file.c_str(), program.c_str());
    PauseForTest("switched");
    const auto version = ReadPendingVersion(request->file);
    if (version) RecordVersion(invoker, version->next);
    PauseForTest("recorded");
    const pid_t started = StartProgram(request->exe, invoker);
    PauseForTest("started");
    std::string why;
    if (StartedWell(started, why)) {
        RemoveLeftovers(program);  // the previous version
        return 0;
    }
    // Back to the previous version, which the side folder still holds whole.
    std::fprintf(stderr, "Unfurl: the new version did not start (%s); going back\n", why.c_str());
    if (!ExchangeWithSideFolder(program, error)) {
        std::fprintf(stderr, "Unfurl: %s\n", error.c_str());
        return 5;
    }
    PauseForTest("returned");
    if (version) RecordVersion(invoker, version->previous);
    RemoveLeftovers(program);  // the new version
    if (StartProgram(request->exe, invoker) < 0)
        std::fprintf(stderr, "Unfurl: cannot start %s\n", request->exe.c_str());
    return 5;
}
