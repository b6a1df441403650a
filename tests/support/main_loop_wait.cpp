/*
 * Bounded waits on the default main context. RunUntil polls without blocking and sleeps 1 ms
 * between passes, so its monotonic deadline ends the wait even when no event arrives.
 * FromOtherThread serves the loop this way while a worker thread sends.
 */
#include "tests/support/main_loop_wait.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace Lumoba::Testing {

bool RunUntil(const std::function<bool()>& done, int ms) {
    // The deadline is in microseconds: ms 30000 ends 30,000,000 µs from now.
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
    while (!done() && g_get_monotonic_time() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return done();
}

void RunFor(int ms) {
    RunUntil([] { return false; }, ms);
}

Platform::LRESULT FromOtherThread(const std::function<Platform::LRESULT()>& send, int ms) {
    std::atomic<bool> done{false};
    Platform::LRESULT result = -99;
    // The worker stores the result before raising `done`; the join below makes that store visible
    // before it is returned.
    std::thread t([&] {
        result = send();
        done = true;
    });
    RunUntil([&] { return done.load(); }, ms);
    // Joined in any case: `send` may use the caller's locals.
    t.join();
    return result;
}

}  // namespace Lumoba::Testing
