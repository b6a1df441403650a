// Control timers: ticks reach the control until the timer is killed, whoever
// kills it (its own handler, another one, the owner's destruction from inside
// a tick).
#include "ui/control_timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/control.h"

using namespace Lumoba::UI;

namespace {

// Counts timer events per timer id and then hands the id to onTick, so each case can act from
// inside a tick. Non-timer events return before either step.
class Ticking : public Control {
  public:
    void DoEvent(UIEvent& e) override {
        if (e.type != UIEventType::Timer) return;
        // The tick is counted before onTick runs. A handler that checks ticks[1] == 2 is therefore
        // running during the second tick, and killing the timer there leaves exactly 2.
        ++ticks[e.timerId];
        if (onTick) onTick(e.timerId);
    }
    std::map<std::uint64_t, int> ticks;
    std::function<void(std::uint64_t)> onTick;
};

// Runs the default main context for `ms` milliseconds.
void RunFor(int ms) {
    // g_get_monotonic_time is in microseconds, so ms is scaled by 1000. 150 ms gives a 5 ms timer
    // room for about thirty ticks.
    const gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end) {
        // Non-blocking iteration with a 1 ms sleep lets the loop keep checking its deadline
        // instead of waiting in the main context for a source that may never fire.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

}  // namespace

TEST(ControlTimersTest, TicksStopWhenTheTimerIsKilledByAnyone) {
    // The sentinels are negative, so they cannot be mistaken for a real expected tick count.
    constexpr int kAtLeastTwo = -1;
    constexpr int kOneOfThem = -2;  // a and b tick once together
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<ControlTimers>&, Ticking& a, Ticking& b)> setUp;
        int ticksOfA1;  // or kAtLeastTwo, or kOneOfThem
        int ticksOfB1;
    };
    const Case cases[] = {
        {"a handler kills its own timer after two ticks",
         [](auto& timers, Ticking& a, Ticking&) {
             timers->Set(&a, 1, 5);
             a.onTick = [&timers, &a](std::uint64_t) {
                 if (a.ticks[1] == 2) timers->Kill(&a, 1);
             };
         },
         2, 0},
        {"a handler kills another control's timer",
         [](auto& timers, Ticking& a, Ticking& b) {
             timers->Set(&a, 1, 5);
             // a's first tick, at about 5 ms, kills b's 400 ms timer long before it could fire, so
             // b stays at 0 while a goes on ticking.
             timers->Set(&b, 1, 400);
             a.onTick = [&timers, &b](std::uint64_t) { timers->KillAll(&b); };
         },
         kAtLeastTwo, 0},
        {"a handler destroys the owner of every timer",
         [](auto& timers, Ticking& a, Ticking& b) {
             timers->Set(&a, 1, 5);
             timers->Set(&b, 1, 5);
             // Resetting the unique_ptr destroys ControlTimers from inside a tick. Whichever
             // control ticks first removes the other's timer along with it, so the two counts sum
             // to exactly one.
             a.onTick = [&timers](std::uint64_t) { timers.reset(); };
             b.onTick = [&timers](std::uint64_t) { timers.reset(); };
         },
         kOneOfThem, kOneOfThem},
        {"setting a timer again restarts it instead of adding one",
         [](auto& timers, Ticking& a, Ticking&) {
             timers->Set(&a, 1, 400);
             // Same control and id: the 400 ms timer is replaced by a 5 ms one. Three ticks within
             // 150 ms are only reachable through the restarted timer.
             timers->Set(&a, 1, 5);
             EXPECT_EQ(timers->Count(), 1u);
             a.onTick = [&timers, &a](std::uint64_t) {
                 if (a.ticks[1] == 3) timers->Kill(&a, 1);
             };
         },
         3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ticking a, b;
        auto timers = std::make_unique<ControlTimers>();
        c.setUp(timers, a, b);
        RunFor(150);
        if (c.ticksOfA1 == kOneOfThem) {
            EXPECT_EQ(a.ticks[1] + b.ticks[1], 1);  // one tick, then no owner
        } else {
            if (c.ticksOfA1 == kAtLeastTwo) {
                EXPECT_GE(a.ticks[1], 2);
            } else {
                EXPECT_EQ(a.ticks[1], c.ticksOfA1);
            }
            EXPECT_EQ(b.ticks[1], c.ticksOfB1);
        }
        // The handlers capture this iteration's timers by reference. Clearing them means no
        // handler refers to it after the iteration ends.
        a.onTick = nullptr;
        b.onTick = nullptr;
    }
}
