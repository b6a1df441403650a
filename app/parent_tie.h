#pragma once
// A browser process belongs to the main process that started it: the kernel ends
// it when that process ends, and it refuses to run for any other parent, whatever
// its command line claims.
#include <sys/types.h>

namespace Lumoba::App {

// Asks the kernel to kill the calling process when its parent ends, then checks
// that the parent is `expectedParent`. False (the process must not go on) when
// the parent is another process, or already ended before the request took hold.
//
// The kernel sends the signal when the parent's thread that started this process
// ends, so the main process starts tab processes from its main thread only.
bool TieToParentProcess(pid_t expectedParent);

}  // namespace Lumoba::App
