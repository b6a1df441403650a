#pragma once
// The full-screen selection over the frozen screen image.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>

#include "programs/pictor/selection.h"

namespace Lumoba::Pictor {

// Shows `shot` over the whole screen with the pointer and keyboard grabbed and
// returns the rectangle the user picked: a drag gives the dragged rectangle, a
// click the window under the pointer (the whole screen when there is none).
// nullopt when the user pressed Esc or the grab could not be had.
std::optional<Rect> PickRectangle(GdkPixbuf* shot);

}  // namespace Lumoba::Pictor
