#pragma once
// The size of a top-level window that the user cannot resize.
#include <gtk/gtk.h>

namespace Lumoba::UI {

// Makes `width` x `height` the size of `window` when it is not resizable; a
// resizable window is left alone. GTK keeps a window that cannot be resized at
// least as large as its default size and ignores a smaller gtk_window_resize:
// such a window takes its size from its size request, which shrinks it as well
// as grows it.
void FixSizeUnlessResizable(GtkWindow* window, int width, int height);

}  // namespace Lumoba::UI
