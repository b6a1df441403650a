#pragma once
// Exposed parts of a web view are redrawn as the whole view.
//
// The web view paints an invalidated part from its last frame by filling the part's
// bounding rectangle mirrored top to bottom within the view. A part that is not the
// whole view (a window or menu over the page closed, a notice over it went away)
// therefore keeps the window's background where it and its mirror image do not
// overlap, until the page itself changes. Growing every invalidation that touches
// the view to the whole view makes the mirrored rectangle the view itself.
#include <gtk/gtk.h>

namespace Lumoba::Web {

// Grows every invalidation of `view`'s native window that touches the view to the
// view's whole rectangle, from now on, for as long as the view lives (also across
// unrealize and realize).
void RedrawWholeViewOnExpose(GtkWidget* view);

}  // namespace Lumoba::Web
