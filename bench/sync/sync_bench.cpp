// Page synchronisation benchmark (run on a display: tests/with_xvfb
// build/bench/sync/sync_bench): two pages of a local site in split screen,
// synchronised; the pointer is moved across the left page to 80 distinct points,
// one every 40 ms. Each page notes the wall-clock time (performance.timeOrigin +
// performance.now()) at which its mousemove handler saw each point; the latency
// of a point is the right page's time minus the left page's. Both pages report
// their times in their titles, which the frame's log carries out, once a key is
// typed (the key is mirrored too). Prints median and p99; never fails.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 80;
constexpr int kFirstX = 150, kPageY = 420, kClickX = 560, kPageSyncX = 1010;

// Times are reported modulo 100 s (ms with two decimals) to keep the titles short.
constexpr const char* kPage =
    "<html><head><title>bench</title></head><body style=\"margin:0;height:100vh;background:#efe\">"
    "<script>const t={};"
    "addEventListener('mousemove',e=>{if(!(e.clientX in t))"
    "t[e.clientX]=((performance.timeOrigin+performance.now())%100000).toFixed(2);});"
    "addEventListener('keydown',()=>{document.title='lat '+Object.entries(t).map(([x,v])=>x+':'+v)"
    ".join(',');});</script></body></html>";

std::map<int, double> Times(const std::string& log, int tab) {
    const std::regex line("tab " + std::to_string(tab) + " title: lat ([^\n]*)");
    std::string last;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        last = (*it)[1].str();
    std::map<int, double> times;
    std::stringstream in(last);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto colon = item.find(':');
        if (colon == std::string::npos) continue;
        times[std::stoi(item.substr(0, colon))] = std::stod(item.substr(colon + 1));
    }
    return times;
}

bool WaitLogged(const fs::path& log, const std::string& text) {
    return WaitForText(log, text, 30s).has_value();
}

}  // namespace

int main() {
    TempHome home;
    home.Apply();
    Service service(home);
    const fs::path site = home.path() / "site";
    fs::create_directories(site);
    std::ofstream(site / "bench.html") << kPage;
    LocalSite local(site, home.path() / "site.log");
    const fs::path data = home.path() / "data" / "Lumoba";
    fs::create_directories(data);
    std::ofstream(data / "settings.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><settings><int>"
           "<splitScreenKey>786507</splitScreenKey></int></settings></user>";
    const fs::path log = home.path() / "box.log";
    Process box({LumobaBoxPath().string()}, log,
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    if (!WaitLogged(log, "tab 0 selected")) return std::puts("no main window"), 0;
    std::this_thread::sleep_for(500ms);
    const std::string page = local.url() + "bench.html";
    EnterAddress(page);
    if (!WaitLogged(log, "tab 6 title: bench")) return std::puts("no left page"), 0;
    Xdo("key ctrl+shift+k");
    if (!WaitLogged(log, "tab 7 registered")) return std::puts("no split screen"), 0;
    std::this_thread::sleep_for(500ms);
    EnterAddress(page);
    if (!WaitLogged(log, "tab 7 title: bench")) return std::puts("no right page"), 0;
    Xdo("mousemove " + std::to_string(kPageSyncX) + " " + std::to_string(kToolbarY) + " click 1");
    if (!WaitLogged(log, "tab 7: page synchronisation on")) return std::puts("no sync"), 0;
    std::this_thread::sleep_for(500ms);
    Xdo("key Escape");
    // The notice's OK button, then into the left page.
    Xdo("mousemove 678 467 click 1");
    Xdo("mousemove " + std::to_string(kClickX) + " " + std::to_string(kPageY + 100) + " click 1");
    std::this_thread::sleep_for(300ms);
    // The wall-clock time (mod 100 s) just before xdotool is started for each move.
    std::vector<double> sent;
    for (int i = 0; i < kPoints; ++i) {
        const auto now = std::chrono::duration<double, std::milli>(
            std::chrono::system_clock::now().time_since_epoch());
        sent.push_back(std::fmod(now.count(), 100000.0));
        Xdo("mousemove " + std::to_string(kFirstX + 3 * i) + " " + std::to_string(kPageY));
        std::this_thread::sleep_for(40ms);
    }
    Xdo("key r");
    std::this_thread::sleep_for(1500ms);
    const std::string text = ReadFileText(log);
    const auto left = Times(text, 6), right = Times(text, 7);
    const auto diff = [](double later, double earlier) {
        double d = later - earlier;
        if (d < -50000) d += 100000;  // across the 100 s wrap
        if (d > 50000) d -= 100000;
        return d;
    };
    std::vector<double> mirrored, toLeft, toRight;
    // The page coordinate of the first point is the smallest x the left page saw.
    const int firstPageX = left.empty() ? 0 : left.begin()->first;
    for (const auto& [x, t] : left) {
        const int i = (x - firstPageX) / 3;
        if (i >= 0 && i < kPoints && (x - firstPageX) % 3 == 0) toLeft.push_back(diff(t, sent[i]));
        const auto other = right.find(x);
        if (other == right.end()) continue;
        mirrored.push_back(diff(other->second, t));
        if (i >= 0 && i < kPoints && (x - firstPageX) % 3 == 0)
            toRight.push_back(diff(other->second, sent[i]));
    }
    std::printf(
        "pointer moves: %d given, %zu seen in the left page, %zu of them in the right page\n",
        kPoints, left.size(), mirrored.size());
    const auto print = [](const char* what, std::vector<double> v) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        const auto pick = [&](double q) {
            return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(q * v.size())) - 1)];
        };
        std::printf("%s: median %.1f ms, p99 %.1f ms, min %.1f, max %.1f\n", what, pick(0.5),
                    pick(0.99), v.front(), v.back());
    };
    print("mirrored latency, left page's handler to right page's handler", mirrored);
    print("input latency, xdotool started for the move to the left page's handler", toLeft);
    print("input latency, xdotool started for the move to the right page's handler", toRight);
    std::puts("(page clocks have a resolution of 1 ms)");
    return 0;
}
