// Tabs benchmark (run on a display: tests/with_xvfb build/bench/tabs/tabs_bench):
//  - new-tab latency: from Enter in the address bar (an address typed while the
//    home page is current opens a new tab) to the tab's "loading finished"
//    report in the frame's log, for a small local page; median over 10 tabs.
//    Also from the frame's own log clock: the tab being opened ("added", the
//    OpenAddress moment) to its address commit (the page's first paint follows
//    its commit) and to "loading finished", without the input tool's and the
//    log polling's delays;
//  - memory per idle tab: PSS (smaps_rollup) of each tab's browser process and
//    its engine processes (children: WebKitWebProcess, WebKitNetworkProcess)
//    with 1, 5 and 10 ordinary tabs open.
// Prints figures; never fails.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The time of day, in milliseconds, of the first log line that contains `needle`
// (GLib debug lines start "** (prog:pid): DEBUG: HH:MM:SS.mmm: ").
std::optional<double> LogTimeMs(const std::string& log, const std::string& needle) {
    const auto at = log.find(needle);
    if (at == std::string::npos) return std::nullopt;
    const auto lineStart = log.rfind('\n', at);
    const auto debug = log.find("DEBUG: ", lineStart == std::string::npos ? 0 : lineStart);
    if (debug == std::string::npos || debug > at) return std::nullopt;
    int h = 0, m = 0;
    double sec = 0;
    if (std::sscanf(log.c_str() + debug + 7, "%d:%d:%lf", &h, &m, &sec) != 3) return std::nullopt;
    return (h * 3600 + m * 60 + sec) * 1000.0;
}

void PrintMedian(const char* what, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::printf("%s, %zu tabs: median %.0f ms, min %.0f, max %.0f\n", what, v.size(),
                v[v.size() / 2], v.front(), v.back());
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

long PssKb(pid_t pid) {
    std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "Pss:") {
            in >> value;
            return value;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}

std::string Comm(pid_t pid) {
    std::string c = ReadFile("/proc/" + std::to_string(pid) + "/comm");
    if (!c.empty() && c.back() == '\n') c.pop_back();
    return c;
}

// Every descendant of `root`.
std::vector<pid_t> Descendants(pid_t root) {
    std::map<pid_t, pid_t> parent;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const auto name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFile(e.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        parent[std::atoi(name.c_str())] = ppid;
    }
    std::vector<pid_t> out{root};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (const auto& [pid, pp] : parent)
            if (pp == out[i]) out.push_back(pid);
    return out;
}

bool WaitLog(const fs::path& log, const std::string& text, std::chrono::milliseconds t) {
    const auto end = Clock::now() + t;
    while (Clock::now() < end) {
        if (ReadFile(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// PSS of `pid` and its descendants.
long TreePssKb(pid_t pid) {
    long kb = 0;
    for (pid_t p : Descendants(pid)) kb += PssKb(p);
    return kb;
}

void PrintMemory(const fs::path& log, pid_t box, int firstId, int count) {
    std::map<std::string, long> byKind;
    long total = 0;
    std::vector<pid_t> tabs;
    for (int id = firstId; id < firstId + count; ++id)
        for (pid_t tab : TabProcesses(log, id)) tabs.push_back(tab);
    // The spare process started ahead for the next tab, not yet given one.
    long spareKb = 0;
    for (pid_t p : FindProcesses("p:" + std::to_string(box) + " n:5 "))
        if (std::find(tabs.begin(), tabs.end(), p) == tabs.end()) spareKb += TreePssKb(p);
    for (pid_t tab : tabs)
            for (pid_t p : Descendants(tab)) {
                const long kb = PssKb(p);
                std::string kind = p == tab ? "tab process" : Comm(p);
                byKind[kind] += kb;
                total += kb;
            }
    std::printf("%2d idle tabs: PSS %7.1f MiB in all, %6.1f MiB per tab (", count, total / 1024.0,
                total / 1024.0 / count);
    bool first = true;
    for (const auto& [kind, kb] : byKind) {
        std::printf("%s%s %.1f", first ? "" : ", ", kind.c_str(), kb / 1024.0 / count);
        first = false;
    }
    std::printf(" MiB per tab); spare process %.1f MiB\n", spareKb / 1024.0);
}

}  // namespace

int main() {
    TempHome home;
    home.Apply();
    Service service(home);
    const fs::path site = home.path() / "site";
    fs::create_directories(site);
    std::ofstream(site / "p.html") << "<html><head><title>P</title></head><body>p</body></html>";
    const int port = 18000 + (getpid() % 2000);
    Process http({"/usr/bin/python3", "-m", "http.server", std::to_string(port), "--bind",
                  "127.0.0.1", "--directory", site.string()},
                 home.path() / "site.log");
    Process box({LumobaBoxPath().string()}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    if (!WaitLog(box.log(), "tab 0 navigation complete", 30s)) {
        std::printf("the home page did not load\n");
        return 0;
    }
    std::this_thread::sleep_for(1s);
    std::vector<double> latencies, toRegistered, toStarted, toCommit, toFinished;
    for (int i = 0; i < 10; ++i) {
        const int id = 6 + i;
        Xdo("mousemove 150 66 click 1");  // the home tab
        std::this_thread::sleep_for(200ms);
        Xdo("mousemove 420 103 click 1");
        Xdo("key --clearmodifiers ctrl+a");
        Xdo("type --delay 2 'http://127.0.0.1:" + std::to_string(port) + "/p.html?" +
            std::to_string(i) + "'");
        const auto start = Clock::now();
        Xdo("key --clearmodifiers Return");
        if (!WaitLog(box.log(), "tab " + std::to_string(id) + " loading finished", 15s)) {
            std::printf("tab %d did not finish loading\n", id);
            continue;
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const std::string log = ReadFile(box.log());
        const std::string tab = "tab " + std::to_string(id) + " ";
        const auto added = LogTimeMs(log, tab + "added");
        const auto commit = LogTimeMs(log, tab + "address:");
        const auto finished = LogTimeMs(log, tab + "loading finished");
        const auto registered = LogTimeMs(log, tab + "registered");
        const auto started = LogTimeMs(log, tab + "loading started");
        if (added && registered) toRegistered.push_back(*registered - *added);
        if (added && started) toStarted.push_back(*started - *added);
        if (added && commit) toCommit.push_back(*commit - *added);
        if (added && finished) toFinished.push_back(*finished - *added);
        if (i == 0 || i == 4 || i == 9) {
            std::this_thread::sleep_for(2s);  // idle
            PrintMemory(box.log(), box.pid(), 6, i + 1);
        }
    }
    PrintMedian("new tab (Enter to loading finished, seen from outside)", latencies);
    PrintMedian("new tab (opened to its window registered: process start)", toRegistered);
    PrintMedian("new tab (opened to loading started: engine processes up)", toStarted);
    PrintMedian("new tab (opened to address committed, frame's log clock)", toCommit);
    PrintMedian("new tab (opened to loading finished, frame's log clock)", toFinished);
    box.Signal(SIGTERM);
    box.Wait(5s);
    return 0;
}
