#pragma once
// Replays input mirrored from the partner page of page synchronisation (1263)
// into this page's view as real input events: the GDK events that a user's
// pointer and keyboard would produce, delivered to the view, so the engine
// treats them like any other input (hover, press, release, click counting,
// typing into the focused field).
//
//   kWmMouseMove      a motion event at the page coordinates of lParam
//   kWmLButtonDown    a left press there (the partner sends the release next)
//   kWmLButtonUp      a left release there
//   kWmLButtonDblClk  a further left press there (the engine counts the click)
//   kWmChar           a key press and release of the character in wParam
//
// The events carry `send_event` set: they are the program's own, not the
// window system's.
#include <gtk/gtk.h>

#include "platform/window_types.h"

namespace Lumoba::Web {

// False when the message is not one of these, the view has no window yet, or
// the character has no key.
bool ReplayMirroredInput(GtkWidget* view, Platform::UINT msg, Platform::WPARAM wParam,
                         Platform::LPARAM lParam);

}  // namespace Lumoba::Web
