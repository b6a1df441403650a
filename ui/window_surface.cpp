/*
 * Defines a GtkFixed subclass used as a skinned window's drawing surface. Class init replaces size
 * allocation and both preferred-size queries, and instance init gives each surface its own GDK
 * window, focusability and the pointer, scroll, key and focus event masks. WindowSurfaceNew stores
 * the allocation callback and its owner, and every later allocation is passed to that callback
 * with the new width and height.
 */
#include "ui/window_surface.h"

namespace Lumoba::UI {
namespace {

// parent must stay the first member so the GObject casts to GtkFixed and GtkWidget work;
// onAllocate and owner are set once by WindowSurfaceNew.
struct LumobaSurface {
    GtkFixed parent;
    SurfaceAllocateFn onAllocate;
    gpointer owner;
};

struct LumobaSurfaceClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(LumobaSurface, lumoba_surface, GTK_TYPE_FIXED)

void lumoba_surface_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
    // Chaining up first lets GtkFixed place its children at their fixed positions before the
    // owner's callback allocates the native children again at exact rectangles.
    GTK_WIDGET_CLASS(lumoba_surface_parent_class)->size_allocate(widget, allocation);
    auto* self = reinterpret_cast<LumobaSurface*>(widget);
    if (self->onAllocate) self->onAllocate(self->owner, allocation->width, allocation->height);
}

// Reporting 1 pixel for both minimum and natural size means the surface never makes its window
// larger than the layout asks for.
void lumoba_surface_preferred(GtkWidget*, gint* minimum, gint* natural) {
    *minimum = 1;
    *natural = 1;
}

void lumoba_surface_class_init(LumobaSurfaceClass* klass) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->size_allocate = lumoba_surface_size_allocate;
    widget->get_preferred_width = lumoba_surface_preferred;
    widget->get_preferred_height = lumoba_surface_preferred;
}

void lumoba_surface_init(LumobaSurface* self) {
    // A widget with its own GDK window receives pointer and key events, and the mask below selects
    // which of them arrive.
    gtk_widget_set_has_window(GTK_WIDGET(self), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(self), TRUE);
    gtk_widget_add_events(GTK_WIDGET(self), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                                GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                                                GDK_ENTER_NOTIFY_MASK | GDK_SCROLL_MASK |
                                                GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
}

}  // namespace

GtkWidget* WindowSurfaceNew(SurfaceAllocateFn onAllocate, gpointer owner) {
    auto* self = static_cast<LumobaSurface*>(g_object_new(lumoba_surface_get_type(), nullptr));
    self->onAllocate = onAllocate;
    self->owner = owner;
    return GTK_WIDGET(self);
}

}  // namespace Lumoba::UI
