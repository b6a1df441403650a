#pragma once
// The drawing surface of a skinned window: a GtkFixed with a window of its own
// (so it receives pointer and key events), which asks for no minimum size and
// hands every new allocation to its owner, who lays the controls out and places
// the native child widgets at exact rectangles.
#include <gtk/gtk.h>

namespace Lumoba::UI {

// Called with the new size once the GtkFixed has allocated its children.
using SurfaceAllocateFn = void (*)(gpointer owner, int width, int height);

GtkWidget* WindowSurfaceNew(SurfaceAllocateFn onAllocate, gpointer owner);

}  // namespace Lumoba::UI
