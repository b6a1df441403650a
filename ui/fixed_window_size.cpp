/*
 * Applies the size request only to a non-null window that is not resizable.
 */
#include "ui/fixed_window_size.h"

namespace Lumoba::UI {

void FixSizeUnlessResizable(GtkWindow* window, int width, int height) {
    if (window && !gtk_window_get_resizable(window))
        gtk_widget_set_size_request(GTK_WIDGET(window), width, height);
}

}  // namespace Lumoba::UI
