#pragma once
// Parent links of processes, read from /proc: used to tell whether a process is
// one that another process started, directly or through a few steps (a page
// engine's helper, a sandbox launcher in between).
#include <sys/types.h>

#include <optional>

namespace Lumoba::Platform {

// How many parent links IsSameOrDescendant follows at most.
inline constexpr int kMaxAncestorSteps = 8;

// The parent of `pid`, or nullopt when the process is gone or its record cannot
// be read.
std::optional<pid_t> ParentProcess(pid_t pid);

// True when `candidate` is `ancestor` itself or is reached from it by at most
// `maxSteps` parent links. A link to pid 1 or 0 ends the walk.
bool IsSameOrDescendant(pid_t candidate, pid_t ancestor, int maxSteps = kMaxAncestorSteps);

}  // namespace Lumoba::Platform
