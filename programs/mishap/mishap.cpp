// Mishap.so: the crash hook. EpCatchInit installs handlers for the fatal
// signals; a crash writes a short report into the crash folder under the user's
// cache folder, then the signal takes its course as it would have without the
// hook (the previous handler runs, by default the process dies with the same
// signal).
//
// Everything the report needs is prepared at init: the handler itself only
// formats into a fixed buffer and calls async-signal-safe functions (open,
// write, close, clock_gettime, sigaction, raise, and backtrace, whose one-time
// loading of the unwinder is done at init).
#include <execinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "programs/mishap/signal_safe_text.h"
#include "programs/mishap/start_identity.h"

namespace Lumoba::Mishap {
namespace {

struct HandledSignal {
    int number;
    const char* name;
};
constexpr HandledSignal kSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"},
};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kMaxFrames = 64;

struct sigaction g_previous[kSignalCount];
// The report's fixed lines and the folder, composed at init.
char g_header[SignalSafeText::kCapacity + 1];
char g_folder[4096];
char g_version[256];
std::atomic<int> g_reporting{0};
// The tab the process shows: from the command line, changed by EpCatchSetTab when
// a process started ahead takes a tab over; -1 for none.
std::atomic<int> g_tab{-1};
bool g_installed = false;
// An alternate stack, so a stack overflow can still be reported.
alignas(16) char g_altStack[64 * 1024];

// $XDG_CACHE_HOME (absolute paths only), else ~/.cache.
std::filesystem::path CacheHome() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') return cache;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return std::filesystem::path(pw->pw_dir) / ".cache";
    return {};
}

// Makes `dir` (and missing parents) and keeps the program's own levels private.
bool MakePrivateFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
    for (const auto& level : {dir.parent_path(), dir}) {
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
        struct stat st {};
        if (::lstat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            return false;
        if ((st.st_mode & 0077) != 0 && ::chmod(level.c_str(), 0700) != 0) return false;
    }
    return true;
}

const char* SignalName(int sig) {
    for (const auto& s : kSignals)
        if (s.number == sig) return s.name;
    return "?";
}

void AddHex(SignalSafeText& text, std::uintptr_t value) {
    char digits[2 * sizeof value];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    char out[2 * sizeof value + 3] = "0x";
    int at = 2;
    while (count > 0) out[at++] = digits[--count];
    out[at] = '\0';
    text.Add(out);
}

// Opens a new report file: crash-<seconds>-<pid>[-n].txt, never an existing one.
int OpenReport(std::int64_t seconds, pid_t pid) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        SignalSafeText path;
        path.Add(g_folder).Add("/crash-").AddNumber(seconds).Add("-").AddNumber(pid);
        if (attempt > 0) path.Add("-").AddNumber(attempt);
        path.Add(".txt");
        const int fd =
            ::open(path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void WriteReport(int sig, const siginfo_t* info) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const pid_t pid = ::getpid();
    const int fd = OpenReport(now.tv_sec, pid);
    if (fd < 0) return;
    SignalSafeText text;
    text.Add(g_header).Add("tab: ");
    if (const int tab = g_tab.load(); tab >= 0)
        text.AddNumber(tab);
    else
        text.Add("-");
    text.Add("\nversion: ").Add(g_version).Add("\npid: ").AddNumber(pid).Add("\n");
    text.Add("signal: ").AddNumber(sig).Add(" (").Add(SignalName(sig)).Add(")\n");
    if (info && info->si_code > 0 && sig != SIGABRT) {
        text.Add("address: ");
        AddHex(text, reinterpret_cast<std::uintptr_t>(info->si_addr));
        text.Add("\n");
    } else if (info && info->si_code <= 0) {
        text.Add("sent by: pid ").AddNumber(info->si_pid).Add("\n");
    }
    text.Add("time: ")
        .AddUtcTime(now.tv_sec)
        .Add("\n")
        .Add("backtrace (addr2line -f -C -e MODULE OFFSET names a line):\n");
    WriteAll(fd, text.data(), text.size());
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

void RestorePrevious() {
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i].number, &g_previous[i], nullptr);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (g_reporting.exchange(1) == 0) WriteReport(sig, info);
    RestorePrevious();
    errno = savedErrno;
    // A signal sent by a process (kill, raise, abort) is raised again; a fault
    // of the code repeats when the handler returns. Either way the previous
    // handling (by default: the process dies with this signal) follows.
    if (!info || info->si_code <= 0) ::raise(sig);
}

bool Install(const char* version) {
    const StartIdentity id = CurrentIdentity();
    const auto folder = CacheHome() / "Lumoba" / "crashes";
    // The report's path is composed in a SignalSafeText and must fit it whole.
    if (CacheHome().empty() || folder.native().size() + 64 > SignalSafeText::kCapacity)
        return false;
    if (!MakePrivateFolder(folder)) return false;
    std::strcpy(g_folder, folder.c_str());

    SignalSafeText header;
    header.Add("LumobaBox crash report\n")
        .Add("program: ")
        .Add(id.program.c_str())
        .Add("\nrole: ")
        .Add(id.role.c_str())
        .Add("\n");
    std::memcpy(g_header, header.data(), header.size() + 1);
    SignalSafeText versionText;
    versionText.Add(version && *version ? version : "-")
        .Add(" (build ")
        .Add(LUMOBA_VERSION)
        .Add(")");
    std::snprintf(g_version, sizeof g_version, "%s", versionText.data());
    if (id.tab != "-") g_tab = std::stoi(id.tab);

    // The first backtrace() loads the unwinder, which allocates: done here, not
    // in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t alt{};
        alt.ss_sp = g_altStack;
        alt.ss_size = sizeof g_altStack;
        ::sigaltstack(&alt, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i].number, &action, &g_previous[i]);
    return true;
}

}  // namespace
}  // namespace Lumoba::Mishap

// The five flags of the call are accepted as given: the hook always reports
// every fatal signal. Returns 1 when the handlers are in place, 0 when the
// crash folder could not be made (the process then runs without the hook).
extern "C" __attribute__((visibility("default"))) int EpCatchInit(int, int, int, int, int,
                                                                  const char* version) {
    if (Lumoba::Mishap::g_installed) return 1;
    try {
        Lumoba::Mishap::g_installed = Lumoba::Mishap::Install(version);
    } catch (...) {
        Lumoba::Mishap::g_installed = false;
    }
    return Lumoba::Mishap::g_installed ? 1 : 0;
}

// The tab the process shows from now on (a process started ahead of need takes
// over a tab after its start). Ignored before EpCatchInit and for negative ids.
extern "C" __attribute__((visibility("default"))) void EpCatchSetTab(int tabId) {
    if (tabId >= 0) Lumoba::Mishap::g_tab = tabId;
}
