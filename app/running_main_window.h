#pragma once
// The running main process's bus window, recorded in the runtime folder, so that
// a second start of the program (a "lumoba:" link opened from the desktop while
// the program runs) can hand its address to the window instead of ending with
// the "already running" message.
#include <optional>
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::App {

// Writes `window` to UserRuntimeDir()/"lumoba-main-window" (atomically, 0600).
bool RecordMainWindow(Platform::HWND window);
// The recorded window; nullopt when there is no record or it is not a handle.
std::optional<Platform::HWND> RecordedMainWindow();

// Sends `address` to the recorded main window (copy-data CD_OPEN_START_ADDRESS,
// at most three seconds). True when the window answered that it opens it; false
// with no record, a window that is gone or does not answer in time.
bool HandOverStartAddress(std::string_view address);

}  // namespace Lumoba::App
