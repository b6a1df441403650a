#pragma once
// Waiting for the default main context to bring something about, with a bound.
#include <functional>

namespace Lumoba::Testing {

// Runs the main loop until `done` or `ms` passed; returns `done()`.
bool RunUntil(const std::function<bool()>& done, int ms = 3000);
// Runs the main loop for `ms`.
void RunFor(int ms);

}  // namespace Lumoba::Testing
