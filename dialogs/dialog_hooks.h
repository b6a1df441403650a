#pragma once
// What the dialogs need from the main window, given to them as callbacks so
// that this layer does not depend on the frame. The main window fills these in
// at start-up; an unset hook means "not available" and the dialog does without.
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace Lumoba::Dialog {

struct DialogHooks {
    // The main window (owner of prompts and small windows), or nullptr.
    std::function<GtkWindow*()> mainFrame;
    // Writes the boolean setting "bPopConfirm" (exit prompt's "do not ask").
    std::function<void(bool)> setPopConfirm;
    // Leaves full screen (the full-screen notice's button).
    std::function<void()> leaveFullScreen;
};

// The process-wide hooks (UI thread only).
DialogHooks& Hooks();
// The main window from the hooks, or nullptr.
GtkWindow* MainFrameWindow();

}  // namespace Lumoba::Dialog
