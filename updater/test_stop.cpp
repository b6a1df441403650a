/*
 * Stops the process with SIGSTOP when a test-hook build finds the stop variable naming exactly
 * this step.
 */
#include "updater/test_stop.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "updater/publisher_key.h"

namespace Lumoba::Updater {

void PauseForTest(const char* step) {
    if (!TestHooksBuilt()) return;
    const char* wanted = std::getenv(kTestStopVariable);
    if (wanted && std::strcmp(wanted, step) == 0) ::raise(SIGSTOP);
}

}  // namespace Lumoba::Updater
