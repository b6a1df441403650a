// WindowImplBase's geometry and painting: placing and sizing the window (or
// the embedded area), maximising, the rounded shape, laying the controls out
// on every allocation and drawing them.
#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/callback_guard.h"
#include "ui/fixed_window_size.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

// With a 400x300 window over a 1920x1040 work area at 0,0, the window goes to (760, 370). The
// owner counts only while it is visible, and the first monitor is used when there is no primary
// one.
void WindowImplBase::CenterWindow() {
    if (!window_) return;
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    GdkRectangle area{0, 0, 0, 0};
    if (owner_ && gtk_widget_get_visible(GTK_WIDGET(owner_))) {
        gtk_window_get_position(owner_, &area.x, &area.y);
        gtk_window_get_size(owner_, &area.width, &area.height);
    } else {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor) monitor = gdk_display_get_monitor(display, 0);
        if (monitor) gdk_monitor_get_workarea(monitor, &area);
    }
    gtk_window_move(window_, area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
}

// A top-level window is moved and resized. An area embedded in a GtkFixed is moved inside it and
// given a size request instead. Width and height are clamped to at least 1, so 0 becomes 1.
void WindowImplBase::MoveWindow(int x, int y, int width, int height) {
    if (!window_) return;
    if (embeddedIn_) {
        if (!surface_) return;
        // embeddedRect_ is what GetWindowRect returns for an embedded area.
        embeddedRect_ = {x, y, x + std::max(1, width), y + std::max(1, height)};
        gtk_fixed_move(embeddedIn_, surface_, x, y);
        gtk_widget_set_size_request(surface_, embeddedRect_.Width(), embeddedRect_.Height());
        // Placed now as well: a move asked for while the parent is being laid out
        // would otherwise wait for the parent's next allocation.
        GtkWidget* parent = GTK_WIDGET(embeddedIn_);
        if (gtk_widget_get_visible(surface_) && gtk_widget_get_realized(parent)) {
            // A parent with its own GDK window places children in its own coordinates, otherwise
            // in its parent's. The parent's position is added only in the second case: at (10,20)
            // with x 5, the child lands at 15.
            GtkAllocation at{};
            gtk_widget_get_allocation(parent, &at);
            const bool own = gtk_widget_get_has_window(parent);
            GtkRequisition min;
            // GTK warns when a widget is allocated before being measured, so this query precedes
            // size_allocate and its result is unused.
            gtk_widget_get_preferred_size(surface_, &min, nullptr);
            GtkAllocation a{(own ? 0 : at.x) + x, (own ? 0 : at.y) + y, embeddedRect_.Width(),
                            embeddedRect_.Height()};
            gtk_widget_size_allocate(surface_, &a);
        }
        return;
    }
    gtk_window_move(window_, x, y);
    FixSizeUnlessResizable(window_, std::max(1, width), std::max(1, height));
    gtk_window_resize(window_, std::max(1, width), std::max(1, height));
}

// Returns left, top, right and bottom in screen coordinates for a top level; an embedded area
// returns its stored rectangle.
Rect WindowImplBase::GetWindowRect() const {
    if (!window_) return {};
    if (embeddedIn_) return embeddedRect_;
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &w, &h);
    return {x, y, x + w, y + h};
}

void WindowImplBase::Minimize() {
    if (window_) gtk_window_iconify(window_);
}

void WindowImplBase::Maximize() {
    if (window_) gtk_window_maximize(window_);
}

void WindowImplBase::Restore() {
    if (!window_) return;
    gtk_window_unmaximize(window_);
    gtk_window_deiconify(window_);
}

void WindowImplBase::SetRoundCorner(Size s) {
    roundCorner_ = s;
    // Clearing shapeSize_ makes UpdateShape rebuild the shape even at an unchanged size.
    shapeSize_ = {};
    UpdateShape();
}

void WindowImplBase::UpdateShape() {
    if (!window_ || !gtk_widget_get_realized(GTK_WIDGET(window_))) return;
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    // The region is rebuilt only when the size or the maximised state has changed since the last
    // build.
    if (shapeSize_ == Size{w, h} && shapeZoomed_ == zoomed_) return;
    shapeSize_ = {w, h};
    shapeZoomed_ = zoomed_;
    // roundCorner_ is the full ellipse size, so a roundcorner of 10,10 gives rx = ry = 5. No shape
    // is set when maximised, without a corner, or when the window is too small for two corners.
    const int rx = roundCorner_.cx / 2, ry = roundCorner_.cy / 2;
    if (zoomed_ || rx <= 0 || ry <= 0 || w < 2 * rx || h < 2 * ry) {
        gtk_widget_shape_combine_region(GTK_WIDGET(window_), nullptr);
        return;
    }
    // A window shape works with and without a compositing manager: rows near the
    // top and bottom edges are shortened along an ellipse quadrant.
    std::unique_ptr<cairo_region_t, decltype(&cairo_region_destroy)> owned(cairo_region_create(),
                                                                           cairo_region_destroy);
    cairo_region_t* region = owned.get();
    // A full-width band covers the rows between the curved top and bottom rows.
    cairo_rectangle_int_t middle{0, ry, w, h - 2 * ry};
    cairo_region_union_rectangle(region, &middle);
    for (int i = 0; i < ry; ++i) {
        // Each row is measured at its centre. With rx = ry = 5, row 0 has dy 0.9 and inset round(5
        // - 5*sqrt(0.19)) = 3, while row 4 has dy 0.1 and inset 0.
        const double dy = (ry - i - 0.5) / ry;
        const int inset = static_cast<int>(rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy)) + 0.5);
        cairo_rectangle_int_t top{inset, i, w - 2 * inset, 1};
        cairo_rectangle_int_t bottom{inset, h - 1 - i, w - 2 * inset, 1};
        cairo_region_union_rectangle(region, &top);
        cairo_region_union_rectangle(region, &bottom);
    }
    gtk_widget_shape_combine_region(GTK_WIDGET(window_), region);
}

// Sizes the root to the surface's allocation, or to the window size before the surface is
// realised. It then queues an allocation so OnSurfaceAllocate places the native children.
void WindowImplBase::LayoutNow() {
    if (!root_ || !window_) return;
    int w = 0, h = 0;
    if (surface_ && gtk_widget_get_realized(surface_)) {
        w = gtk_widget_get_allocated_width(surface_);
        h = gtk_widget_get_allocated_height(surface_);
    } else {
        gtk_window_get_size(window_, &w, &h);
    }
    // inLayout_ is true only while the root's SetPos runs.
    inLayout_ = true;
    root_->SetPos({0, 0, w, h});
    inLayout_ = false;
    if (surface_) gtk_widget_queue_allocate(surface_);
}

void WindowImplBase::surface_allocate_cb(gpointer self, int width, int height) {
    GuardCallback("WindowImplBase::surface_allocate_cb",
                  [&] { static_cast<WindowImplBase*>(self)->OnSurfaceAllocate(width, height); });
}

// Each allocation lays the root out at the new size and allocates every visible native child at
// its control's rectangle, at least 1x1. It then queues a redraw.
void WindowImplBase::OnSurfaceAllocate(int width, int height) {
    if (!root_) return;
    inLayout_ = true;
    root_->SetPos({0, 0, width, height});
    for (Control* c : natives_) {
        GtkWidget* widget = c->GetNativeWidget();
        if (!widget || !gtk_widget_get_visible(widget)) continue;
        const Rect r = c->GetNativeRect();
        GtkRequisition min;
        gtk_widget_get_preferred_size(widget, &min, nullptr);
        GtkAllocation a{r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height())};
        gtk_widget_size_allocate(widget, &a);
    }
    inLayout_ = false;
    gtk_widget_queue_draw(surface_);
    // Allocations repeat at the same size, for example after LayoutNow, so OnSize fires only when
    // the size really changes.
    if (lastSize_ != Size{width, height}) {
        lastSize_ = {width, height};
        OnSize(width, height);
    }
}

gboolean WindowImplBase::state_cb(GtkWidget*, GdkEventWindowState* ev, gpointer self) {
    return GuardCallback("WindowImplBase::state_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        // zoomed_ also turns off the resize arrows, edge drags and the rounded shape.
        const bool zoomed = (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        if (zoomed != w->zoomed_) {
            w->zoomed_ = zoomed;
            w->UpdateShape();
            w->OnZoomChanged(zoomed);
        }
        return FALSE;
    });
}

gboolean WindowImplBase::configure_cb(GtkWidget*, GdkEventConfigure*, gpointer self) {
    return GuardCallback("WindowImplBase::configure_cb", FALSE, [&]() -> gboolean {
        // Called on every configure event; UpdateShape returns early unless the size or maximised
        // state changed.
        static_cast<WindowImplBase*>(self)->UpdateShape();
        return FALSE;
    });
}

gboolean WindowImplBase::draw_cb(GtkWidget*, cairo_t* cr, gpointer self) {
    return GuardCallback("WindowImplBase::draw_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (!w->root_) return FALSE;
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        // Clip extents are rounded outward to whole pixels, so an x2 of 10.2 becomes 11.
        const Rect clip{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 + 0.999),
                        static_cast<int>(y2 + 0.999)};
        w->root_->DoPaint(cr, clip);
        return FALSE;  // the native children are drawn next
    });
}

gboolean WindowImplBase::draw_after_cb(GtkWidget*, cairo_t* cr, gpointer self) {
    return GuardCallback("WindowImplBase::draw_after_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        // The root gets a DoPostPaint pass on the same cairo context; FALSE lets GTK continue as
        // in draw_cb.
        if (w->root_) w->root_->DoPostPaint(cr);
        return FALSE;
    });
}

}  // namespace Lumoba::UI
