#pragma once
// Waiting for the default main context to bring something about, with a bound.
#include <functional>

#include "platform/window_types.h"

namespace Lumoba::Testing {

// Runs the main loop until `done` or `ms` passed; returns `done()`. The bound only
// matters when the test fails, so it is generous: a loaded machine is slow.
bool RunUntil(const std::function<bool()>& done, int ms = 30000);
// Runs the main loop for `ms`: only for proving that something does not happen.
void RunFor(int ms);
// Runs `send` on another thread (a real cross-thread send through the bus, as from
// another process) while the main loop serves this thread, for `ms` at most;
// returns its result.
Platform::LRESULT FromOtherThread(const std::function<Platform::LRESULT()>& send, int ms = 10000);

}  // namespace Lumoba::Testing
