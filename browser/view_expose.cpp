#include "browser/view_expose.h"

#include <algorithm>
#include <vector>

#include "ui/callback_guard.h"

namespace Lumoba::Web {
namespace {

// The views on one native window, kept as object data of that window.
constexpr const char* kViewsKey = "lumoba-whole-redraw-views";
using Views = std::vector<GtkWidget*>;

// The native window whose updates carry the view's invalidations.
GdkWindow* NativeWindowOf(GtkWidget* view) {
    GdkWindow* window = gtk_widget_get_window(view);
    while (window && !gdk_window_has_native(window)) window = gdk_window_get_parent(window);
    return window;
}

// The view's rectangle in the coordinates of `window`, the native window it is drawn in.
bool ViewRect(GtkWidget* view, GdkWindow* window, cairo_rectangle_int_t* rect) {
    if (!gtk_widget_is_drawable(view)) return false;
    GtkAllocation a;
    gtk_widget_get_allocation(view, &a);
    if (a.width <= 0 || a.height <= 0) return false;
    GdkWindow* own = gtk_widget_get_window(view);
    if (gtk_widget_get_has_window(view) && own == window) {
        *rect = {0, 0, a.width, a.height};
        return true;
    }
    // The allocation is in the coordinates of the window the view is placed in;
    // the windows between that one and the native one add their positions.
    int x = a.x, y = a.y;
    GdkWindow* w = gtk_widget_get_has_window(view) ? gdk_window_get_parent(own) : own;
    for (; w && w != window; w = gdk_window_get_parent(w)) {
        int dx = 0, dy = 0;
        gdk_window_get_position(w, &dx, &dy);
        x += dx;
        y += dy;
    }
    if (w != window) return false;
    *rect = {x, y, a.width, a.height};
    return true;
}

void GrowInvalidation(GdkWindow* window, cairo_region_t* region) {
    auto* views = static_cast<Views*>(g_object_get_data(G_OBJECT(window), kViewsKey));
    if (!views) return;
    for (GtkWidget* view : *views) {
        cairo_rectangle_int_t rect;
        if (ViewRect(view, window, &rect) &&
            cairo_region_contains_rectangle(region, &rect) == CAIRO_REGION_OVERLAP_PART)
            cairo_region_union_rectangle(region, &rect);
    }
}

void Watch(GtkWidget* view) {
    GdkWindow* window = NativeWindowOf(view);
    if (!window) return;
    auto* views = static_cast<Views*>(g_object_get_data(G_OBJECT(window), kViewsKey));
    if (!views) {
        views = new Views;
        g_object_set_data_full(G_OBJECT(window), kViewsKey, views,
                               [](gpointer data) { delete static_cast<Views*>(data); });
        gdk_window_set_invalidate_handler(window, GrowInvalidation);
    }
    if (std::find(views->begin(), views->end(), view) == views->end()) views->push_back(view);
}

void Unwatch(GtkWidget* view) {
    GdkWindow* window = NativeWindowOf(view);
    if (!window) return;
    auto* views = static_cast<Views*>(g_object_get_data(G_OBJECT(window), kViewsKey));
    if (!views) return;
    views->erase(std::remove(views->begin(), views->end(), view), views->end());
    if (views->empty()) {
        gdk_window_set_invalidate_handler(window, nullptr);
        g_object_set_data(G_OBJECT(window), kViewsKey, nullptr);
    }
}

void realize_cb(GtkWidget* view, gpointer) {
    UI::GuardCallback("RedrawWholeViewOnExpose realize", [view] { Watch(view); });
}

// Runs before the view's window goes, so its native window is still found.
void unrealize_cb(GtkWidget* view, gpointer) {
    UI::GuardCallback("RedrawWholeViewOnExpose unrealize", [view] { Unwatch(view); });
}

}  // namespace

void RedrawWholeViewOnExpose(GtkWidget* view) {
    if (!view) return;
    g_signal_connect_after(view, "realize", G_CALLBACK(realize_cb), nullptr);
    g_signal_connect(view, "unrealize", G_CALLBACK(unrealize_cb), nullptr);
    if (gtk_widget_get_realized(view)) Watch(view);
}

}  // namespace Lumoba::Web
