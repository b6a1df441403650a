#pragma once
// Sends from the main window to the windows of tab processes. Each waits at most
// kTabSendTimeoutMs and is refused at once while the tab's process has missed a
// deadline and answered nothing since, so a stopped or busy tab process never
// freezes the main window. A send that misses its deadline is reported to the
// handler set with SetTabMissedDeadlineHandler (the tab manager marks the tab as
// not responding).
#include <functional>
#include <optional>
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::Frame {

// How long the main window waits for a tab's window to answer.
inline constexpr Platform::UINT kTabSendTimeoutMs = 1000;

// Called on the sending thread with the window whose process missed a deadline.
void SetTabMissedDeadlineHandler(std::function<void(Platform::HWND web)> handler);

// The answer, or nullopt when there was none (gone, hung, or the deadline passed).
std::optional<Platform::LRESULT> SendToTab(Platform::HWND web, Platform::UINT msg,
                                           Platform::WPARAM wParam, Platform::LPARAM lParam);
std::optional<Platform::LRESULT> SendCopyDataToTab(Platform::HWND web, Platform::WPARAM code,
                                                   std::uint64_t dwData, const void* data,
                                                   std::size_t size);
std::optional<Platform::LRESULT> SendCopyDataToTab(Platform::HWND web, Platform::WPARAM code,
                                                   std::uint64_t dwData, std::string_view text);

// True while the window's process is alive (a window of this process: always).
bool TabProcessAlive(Platform::HWND web);

}  // namespace Lumoba::Frame
