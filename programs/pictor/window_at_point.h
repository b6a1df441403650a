#pragma once
// The top-level window under a point of the screen, found in the X server's stacking order.
#include <X11/Xlib.h>

#include <optional>

#include "programs/pictor/selection.h"

namespace Lumoba::Pictor {

// The outer rectangle (border included) of the topmost viewable child of the root
// window that contains (x, y), leaving out `ignore` (the selection overlay itself).
std::optional<Rect> TopWindowRectAt(Display* display, Window ignore, int x, int y);

}  // namespace Lumoba::Pictor
