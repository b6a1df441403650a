// Prints, for each gear level, measured / set rate of every clock of a page and
// of its iframe over 2 s of real time, then the largest step of each clock
// beyond what the rates explain while the rate switches between 5.0 and 1.5.
// Run: tests/with_xvfb build/bench/gear/gear_bench
#include <gtk/gtk.h>
#include <json/json.h>

#include <cstdio>
#include <sstream>

#include "app/gear_library.h"
#include "tests/support/gear_clock_page.h"

using Lumoba::Testing::GearClockPage;

int main() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "gear_bench: no display\n");
        return 1;
    }
    auto gear = Lumoba::App::GearLibrary::Load(Lumoba::Testing::BuiltGearLibrary());
    const auto& e = gear.entries();
    if (!gear.loaded() || !e.doHook || !e.setRate || !e.doUnHook) {
        std::fprintf(stderr, "gear_bench: %s not usable\n",
                     Lumoba::Testing::BuiltGearLibrary().c_str());
        return 1;
    }
    GearClockPage page;
    if (!page.Load()) {
        std::fprintf(stderr, "gear_bench: the clock page did not load\n");
        return 1;
    }
    // Hooked once here and unhooked with doUnHook just before the final return; no path after this
    // point leaves main early, so every run that reaches here unhooks.
    e.doHook(1);
    std::printf("gear accuracy: measured / set rate over 2 s of real time\n");
    std::printf("%-6s %-5s %-7s %9s %9s %9s %9s\n", "level", "rate", "frame", "perf.now",
                "Date.now", "rAF", "interval");
    // Indexed by level - 1, so level 1 runs at 1.5 and level 5 at 8.5.
    const float rates[] = {1.5f, 2.5f, 3.0f, 5.0f, 8.5f};
    for (int level = 1; level <= 5; ++level) {
        const float rate = rates[level - 1];
        e.setRate(rate);
        // Gives the main loop 50 ms after the rate change before the 2 s measuring window starts.
        Lumoba::Testing::SpinMainLoopFor(50);
        GearClockPage::Rates top, frame;
        // A failed level prints its row with a message and the loop goes on to the next rate.
        if (!page.Measure(2000, top, frame)) {
            std::printf("%-6d %-5.1f measurement failed\n", level, rate);
            continue;
        }
        // Each column is the measured rate divided by the set rate, so a clock that follows the
        // gear exactly prints 1.0000; at rate 2.5 a measured 3.0 prints 1.2000.
        for (const auto& [name, r] : {std::pair{"top", top}, std::pair{"iframe", frame}})
            std::printf("%-6d %-5.1f %-7s %9.4f %9.4f %9.4f %9.4f\n", level, rate, name,
                        r.perf / rate, r.date / rate, r.raf / rate, r.interval / rate);
    }

    // The trace starts at 5.0. The loop then sets 1.5 on even i and 5.0 on odd i, so i = 0..9
    // gives ten alternating changes 300 ms apart and ends on 5.0.
    e.setRate(5.0f);
    Lumoba::Testing::SpinMainLoopFor(50);
    page.Run("gearTrace(); return 'ok';");
    for (int i = 0; i < 10; ++i) {
        Lumoba::Testing::SpinMainLoopFor(300);
        e.setRate(i % 2 == 0 ? 1.5f : 5.0f);
    }
    // Lets the last rate run 300 ms before the trace is closed.
    Lumoba::Testing::SpinMainLoopFor(300);
    const std::string out = page.Run("return gearTraceEnd(1.5, 5.0);");
    Json::Value v;
    std::istringstream in(out);
    Json::CharReaderBuilder reader;
    // The reply must be a JSON object with samples, minStep, perf, date and raf; anything else
    // falls through to the raw print below.
    if (Json::parseFromStream(reader, in, &v, nullptr) && v.isObject()) {
        std::printf("\nrate switches 5.0 <-> 1.5 (10 changes, %d frames traced)\n",
                    v["samples"].asInt());
        std::printf("smallest step of any clock: %.3f ms (negative would be time going back)\n",
                    v["minStep"].asDouble());
        std::printf(
            "largest step beyond the rates, ms of page time: perf.now %.3f  Date.now "
            "%.3f  rAF %.3f\n",
            v["perf"].asDouble(), v["date"].asDouble(), v["raf"].asDouble());
    } else {
        std::printf("trace failed: %s\n", out.c_str());
    }
    e.doUnHook();
    return 0;
}
