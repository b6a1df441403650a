#pragma once
// Finding the skinned windows a test brought up, and acting on them once shown.
#include <functional>
#include <optional>
#include <string>

#include "ui/window_impl_base.h"

namespace Lumoba::Testing {

// The visible top-level window of that class (the last one when several are).
UI::WindowImplBase* FindVisibleWindow(const std::string& className);

// Runs `action` on the visible window of that class once it is shown; it is tried
// from a timer, so it also runs while a modal loop waits. A window that does not
// show within 30 seconds fails the test.
void WhenShown(const std::string& className, std::function<void(UI::WindowImplBase&)> action);

// The size the X server gives the window (its geometry there, not a size the
// program computed), once `expected` or after `ms`; nullopt while it is not mapped.
std::optional<UI::Size> ShownWindowSize(const UI::WindowImplBase& window, UI::Size expected,
                                        int ms = 10000);

}  // namespace Lumoba::Testing
