#pragma once
// Where typed keys would go: the window that has the keyboard focus, or the
// window under the pointer when the focus follows the pointer.
#include <X11/Xlib.h>

namespace Lumoba::Chorus {

enum class FocusTarget {
    Nobody,     // no window has the keyboard: keys would be lost
    OwnWindow,  // `own` or a window inside it
    Other,
};

FocusTarget FindFocusTarget(Display* display, Window own);

}  // namespace Lumoba::Chorus
