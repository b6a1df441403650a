#pragma once
// Waiting for a process that is not our child to end.
#include <sys/types.h>

#include <chrono>

namespace Lumoba::Updater {

// True once `pid` has ended (a process that has exited but is not yet reaped counts
// as ended), false when it still runs after `timeout`.
bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace Lumoba::Updater
