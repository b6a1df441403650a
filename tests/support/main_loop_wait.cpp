#include "tests/support/main_loop_wait.h"

#include <glib.h>

namespace Lumoba::Testing {

bool RunUntil(const std::function<bool()>& done, int ms) {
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

}  // namespace Lumoba::Testing
