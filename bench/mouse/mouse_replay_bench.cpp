// Replays a script of 200 moves (delays 2 to 40 ms) with the XTEST player while
// the X RECORD recorder listens, and prints how far the replayed inter-event
// times (server time stamps) are from the script's: median, p99 and maximum.
// Run: tests/with_xvfb build/bench/mouse/mouse_replay_bench
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "dialogs/mouse_player.h"
#include "dialogs/x_mouse_recorder.h"

using namespace Lumoba::Dialog;

int main() {
    // Held open: Xvfb resets when its last client leaves.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "mouse_replay_bench: no display\n");
        return 1;
    }
    constexpr int kEvents = 200;
    std::vector<MousePoint> script;
    std::srand(7);
    for (int i = 0; i < kEvents; ++i) {
        // Every point lands somewhere new, so each one makes a motion event.
        script.push_back({100 + (i % 2) * 300 + i, 100 + i * 2, kMouseMove, 2 + std::rand() % 39});
    }
    XMouseRecorder recorder;
    if (!recorder.Start()) {
        std::fprintf(stderr, "mouse_replay_bench: no RECORD extension\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    MousePlayer player;
    player.Start({script, 1, 0});
    player.Join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto recorded = recorder.Stop();
    XCloseDisplay(display);

    if (recorded.size() != script.size()) {
        std::printf("recorded %zu events for %d replayed\n", recorded.size(), kEvents);
        if (recorded.size() < 2) return 1;
    }
    // The script's i-th delay is waited after point i-1's move, so the gap between
    // recorded events i-1 and i should equal script[i].delayMs.
    std::vector<int> diffs;
    const std::size_t n = std::min(recorded.size(), script.size());
    for (std::size_t i = 1; i < n; ++i)
        diffs.push_back(std::abs(recorded[i].delayMs - script[i].delayMs));
    std::sort(diffs.begin(), diffs.end());
    auto at = [&](double q) {
        return diffs[std::min(diffs.size() - 1, std::size_t(q * diffs.size()))];
    };
    std::printf(
        "mouse replay timing, %zu intervals (ms, server time stamps): median %d, p99 %d, max %d\n",
        diffs.size(), at(0.5), at(0.99), diffs.back());
    return 0;
}
