// Tabs benchmark (run on a display: tests/with_xvfb build/bench/tabs/tabs_bench):
//  - new-tab latency: from Enter in the address bar (an address typed while the
//    home page is current opens a new tab) to the tab's "loading finished"
//    report in the frame's log, for a small local page; median over 10 tabs;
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

void Xdo(const std::string& args) { std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

bool WaitLog(const fs::path& log, const std::string& text, std::chrono::milliseconds t) {
    const auto end = Clock::now() + t;
    while (Clock::now() < end) {
        if (ReadFile(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

void PrintMemory(pid_t box, int firstId, int count) {
    std::map<std::string, long> byKind;
    long total = 0;
    for (int id = firstId; id < firstId + count; ++id)
        for (pid_t tab :
             FindProcesses("p:" + std::to_string(box) + " n:" + std::to_string(id) + " "))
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
    std::printf(" MiB per tab)\n");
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
    std::vector<double> latencies;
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
        if (i == 0 || i == 4 || i == 9) {
            std::this_thread::sleep_for(2s);  // idle
            PrintMemory(box.pid(), 6, i + 1);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty())
        std::printf(
            "new tab (Enter to loading finished), %zu tabs: median %.0f ms, min %.0f, max %.0f\n",
            latencies.size(), latencies[latencies.size() / 2], latencies.front(), latencies.back());
    box.Signal(SIGTERM);
    box.Wait(5s);
    return 0;
}
