#pragma once
// Who may speak for a tab. A tab is a browser process started by the main
// process; its web window lives there, and the page engine's web process (which
// hosts the script bridge) is that process's descendant. A message that names a
// tab (its title, address, icon, loading state, registration, ...) is believed
// only when it comes from this process or from that tab's process tree, so one
// tab's pages can never change or close another tab.
#include <cstdint>
#include <optional>

#include "platform/window_types.h"

namespace Lumoba::Frame {

// The tab id a window message names, for the messages that report about a tab.
std::optional<int> TabNamedByMessage(Platform::UINT msg, Platform::WPARAM wParam);
// The tab id a page command (copy-data code) names in its dwData.
std::optional<int> TabNamedByPageCommand(Platform::WPARAM code, std::uint64_t dwData);

// True when the sender of the message being handled is this process, or the
// process of `tabWindow` or one of its descendants. False for no window.
bool SenderSpeaksForWindow(Platform::HWND tabWindow);

// True when the sender of the message being handled may register `web` as a
// tab's window: this process itself, or a process this process started whose
// own window `web` is.
bool SenderMayRegisterWindow(Platform::HWND web);

}  // namespace Lumoba::Frame
