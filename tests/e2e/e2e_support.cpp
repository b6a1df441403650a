/*
 * Test helpers that run the real programs and drive the X display: a private temporary home whose
 * variables children inherit, child processes with a merged environment and output in a log, and
 * polling waits on log text, processes, sockets and windows. Apply must run before any Process is
 * built, since each Process copies this process's environment when it starts. Waits poll at fixed
 * intervals until a steady-clock deadline and report failure as nullopt, 0, false or the last
 * value seen. Only the constructors of TempHome, Process, Service and LocalSite throw when their
 * program or folder cannot be set up.
 */
#include "tests/e2e/e2e_support.h"

#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// The parent environment, copied into each child by the Process constructor.
extern char** environ;

namespace Lumoba::E2E {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

TempHome::TempHome() {
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so the string's own data is
    // passed and read back afterwards.
    std::string tmpl = (fs::temp_directory_path() / "lumoba-e2e-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    for (const char* sub : {"data", "config", "run"}) fs::create_directories(root_ / sub);
    // XDG_RUNTIME_DIR is expected to be owned by the user with mode 0700; the cache folder is not
    // created here.
    fs::permissions(root_ / "run", fs::perms::owner_all);
}

TempHome::~TempHome() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(root_, ec);
}

// Every variable is overwritten except LUMOBA_SERVICE_URL, which keeps a value already set because
// its last argument is 0.
void TempHome::Apply() const {
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    // Programs started without a service address of their own never reach a service
    // that happens to run on the default port.
    ::setenv("LUMOBA_SERVICE_URL", "http://127.0.0.1:9", 0);
}

Process::Process(const std::vector<std::string>& argv, const fs::path& log,
                 const std::map<std::string, std::string>& extraEnv)
    : log_(log) {
    // Entries whose name is in extraEnv are dropped and the extra pairs appended, so each name
    // appears once; PATH is kept, while a given LUMOBA_SERVICE_URL replaces the inherited one.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto name = entry.substr(0, entry.find('='));
        if (!extraEnv.count(name)) env.push_back(entry);
    }
    for (const auto& [k, v] : extraEnv) env.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    // envp and args point into env and argvCopy, which must outlive the posix_spawn call below.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (auto& a : argvCopy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The actions run in the child in order: the log opened in append mode as stdout, stderr
    // duplicated from it, stdin from /dev/null.
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // posix_spawn does no PATH lookup, so argv[0] must be a path to the program.
    int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // Throwing here means no destructor runs for this object.
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Process::~Process() {
    // Waiting after SIGKILL reaps the child so no zombie is left.
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void Process::Signal(int sig) const {
    // Once reaped the pid may belong to another process, so nothing is sent.
    if (!reaped_) ::kill(pid_, sig);
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!reaped_) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // A normal exit gives its code; a signal gives 128 plus its number, so SIGTERM (15)
            // gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached only when the process was already reaped earlier.
    return std::nullopt;
}

std::optional<std::string> WaitForText(const fs::path& file, const std::string& needle,
                                       std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // The file is read at least once even with a zero timeout; a missing file reads as empty and
    // the wait goes on.
    do {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        if (ss.str().find(needle) != std::string::npos) return ss.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return std::nullopt;
}

std::vector<pid_t> TabProcesses(const fs::path& log, int tab) {
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // Matches GLib debug lines such as "(LumobaBox:1234): DEBUG: 12:34:56.789: tab 6 placed at";
    // the following " placed at" keeps tab 6 from matching tab 60.
    const std::regex line("\\(LumobaBox:([0-9]+)\\): DEBUG: [0-9:.]+: tab " + std::to_string(tab) +
                          " placed at");
    std::vector<pid_t> pids;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it) {
        const pid_t pid = std::atoi((*it)[1].str().c_str());
        // A pid is kept once, and only while it still runs.
        if (IsRunning(pid) && std::find(pids.begin(), pids.end(), pid) == pids.end())
            pids.push_back(pid);
    }
    return pids;
}

bool IsRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The command name in parentheses may itself hold spaces or ')', so the last ')' is used; the
    // state letter sits two characters after it, as 'S' in "1234 (LumobaBox) S ...", and 'Z' marks
    // a zombie.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::vector<pid_t> FindProcesses(const std::string& needle) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        // Only the numeric entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline");
        std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Arguments in cmdline are separated by NUL bytes; spaces let a needle span several
        // arguments.
        for (auto& c : cmd)
            if (c == '\0') c = ' ';
        pid_t pid = std::atoi(name.c_str());
        if (cmd.find(needle) != std::string::npos && IsRunning(pid)) found.push_back(pid);
    }
    return found;
}

fs::path LumobaBoxPath() { return fs::path(LUMOBA_BINARY_DIR) / "LumobaBox" / "LumobaBox"; }
fs::path ServicePath() { return fs::path(LUMOBA_BINARY_DIR) / "server" / "lumoba-service"; }

Service::Service(const TempHome& home, const std::vector<std::string>& extraArgs) {
    // Port 0 lets the service choose; its address is then read from the "listening on" line of its
    // log.
    std::vector<std::string> argv{ServicePath().string(), "--port", "0", "--data-dir",
                                  (home.path() / "service").string()};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    process_ = std::make_unique<Process>(argv, home.path() / "service.log");
    auto text = WaitForText(home.path() / "service.log", "listening on ", std::chrono::seconds(20));
    if (!text) throw std::runtime_error("the reference service did not start");
    std::smatch m;
    if (!std::regex_search(*text, m, std::regex("listening on (http://127\\.0\\.0\\.1:[0-9]+)")))
        throw std::runtime_error("unexpected service output");
    url_ = m[1];
}

int FreePort() {
    // Binding to port 0 lets the kernel pick a loopback port, read back with getsockname; closing
    // frees it, so another program may take it before the caller binds. 0 on any failure.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    ::close(fd);
    return ok ? ntohs(a.sin_port) : 0;
}

namespace {

// A connect succeeds once a server listens on the port.
bool AcceptsConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

LocalSite::LocalSite(const std::filesystem::path& folder, const std::filesystem::path& log,
                     const std::filesystem::path& script) {
    const int port = FreePort();
    const std::string portText = std::to_string(port);
    std::vector<std::string> argv{"/usr/bin/python3"};
    // With no script the module server binds the loopback and serves the folder; otherwise the
    // script gets the port and folder as its arguments.
    if (script.empty())
        argv.insert(argv.end(), {"-m", "http.server", portText, "--bind", "127.0.0.1",
                                 "--directory", folder.string()});
    else
        argv.insert(argv.end(), {script.string(), portText, folder.string()});
    process_ = std::make_unique<Process>(argv, log);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polled every 20 ms for up to 10 s, so url() is never handed out before the server listens.
    while (!AcceptsConnections(port)) {
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("the local site did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    url_ = "http://127.0.0.1:" + portText + "/";
}

// The arguments pass through the shell as they are, so text with spaces or quotes must be quoted
// by the caller, as ReplaceText does with ShellQuote.
void Xdo(const std::string& args) { std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

std::string XdoOutput(const std::string& args) {
    std::string out;
    // Only stdout is collected; stderr is discarded by the shell.
    if (FILE* p = ::popen(("xdotool " + args + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

namespace {

// The window ids xdotool printed, one a line.
std::vector<XWindow> WindowIds(const std::string& text) {
    // Lines that are not all digits, such as warnings, are skipped.
    std::vector<XWindow> ids;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(std::stoul(line));
    return ids;
}

}  // namespace

XWindow WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    do {
        const auto ids =
            WindowIds(XdoOutput("search --onlyvisible --name " + ShellQuote("^" + title + "$")));
        if (!ids.empty()) return ids.back();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return 0;
}

namespace {

// True when `inner` is `outer` or lies inside it.
bool Holds(Display* display, Window outer, Window inner) {
    // Walks up the parents through XQueryTree for at most 64 levels; the root's parent is None,
    // which ends the walk.
    for (int depth = 0; inner != None && depth < 64; ++depth) {
        if (inner == outer) return true;
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, inner, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        inner = parent;
    }
    return false;
}

// The window that gets the keys now: the focus window, or, while the focus follows
// the pointer (PointerRoot, the state without a window manager until a program sets
// the focus), the innermost window under the pointer.
Window KeyboardTarget(Display* display) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // When the focus is None, that is returned, and Holds then reports false.
    if (focus != PointerRoot) return focus;
    Window at = DefaultRootWindow(display);
    // Descends from the root through the child under the pointer until none is left, at most 64
    // levels.
    for (int depth = 0; depth < 64; ++depth) {
        Window root = None, child = None;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display, at, &root, &child, &rx, &ry, &x, &y, &mask) || child == None)
            break;
        at = child;
    }
    return at;
}

}  // namespace

bool WaitForFocus(XWindow window, std::chrono::milliseconds timeout) {
    // A separate display connection, closed before returning, is used for the checks.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto end = Clock::now() + timeout;
    bool in = false;
    for (;;) {
        in = Holds(display, window, KeyboardTarget(display));
        if (in || Clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return in;
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    // Each quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void Click(int x, int y) {
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void ClickAt(const std::string& where) {
    Xdo("mousemove " + where + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

void ReplaceText(const std::string& where, const std::string& text) {
    ClickAt(where);
    // Selecting everything first makes the typed text replace the old content.
    Xdo("key --clearmodifiers ctrl+a");
    Xdo("type --delay 20 " + ShellQuote(text));
}

std::vector<std::pair<int, int>> VisibleWindowSizes(const std::string& title) {
    const std::string command = "xdotool search --onlyvisible --name " +
                                ShellQuote("^" + title + "$") + " getwindowgeometry %@ 2>/dev/null";
    std::vector<std::pair<int, int>> sizes;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return sizes;
    char line[256];
    int width = 0, height = 0;
    // The %@ in the command makes getwindowgeometry report on every matched window; each
    // "Geometry: WxH" line adds one pair.
    while (std::fgets(line, sizeof line, out))
        if (std::sscanf(line, " Geometry: %dx%d", &width, &height) == 2)
            sizes.emplace_back(width, height);
    ::pclose(out);
    return sizes;
}

std::vector<std::pair<int, int>> WaitForWindows(
    const std::string& title,
    const std::function<bool(const std::vector<std::pair<int, int>>&)>& done,
    std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    auto sizes = VisibleWindowSizes(title);
    // done is checked before the first sleep, and the last sizes are returned even when time runs
    // out.
    while (!done(sizes) && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sizes = VisibleWindowSizes(title);
    }
    return sizes;
}

std::string ReadFileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Binary mode keeps the bytes as they are; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void EnterAddress(const std::string& address) {
    Xdo("mousemove " + std::to_string(kAddressX) + " " + std::to_string(kToolbarY) + " click 1");
    // The pause lets the address bar take the focus before the keys arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Xdo("key --clearmodifiers ctrl+a");
    Xdo("type --delay 5 '" + address + "'");
    Xdo("key --clearmodifiers Return");
}

void Screenshot(const std::string& name) {
    // ImageMagick's import saves the whole root window; without the variable nothing is done.
    if (const char* dir = std::getenv("LUMOBA_E2E_SHOTS"))
        std::system(("import -window root '" + std::string(dir) + "/" + name + "'").c_str());
}

}  // namespace Lumoba::E2E
