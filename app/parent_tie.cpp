#include "app/parent_tie.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace Lumoba::App {

bool TieToParentProcess(pid_t expectedParent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    // Checked after the request: a parent that ended just before it has left this
    // process to another parent, which the comparison then catches.
    return expectedParent > 1 && ::getppid() == expectedParent;
}

}  // namespace Lumoba::App
