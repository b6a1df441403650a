/*
 * Shows the frozen screen image in a full-screen popup, grabs pointer and keyboard once it is
 * mapped, and turns a left-button drag or click into a rectangle. PickRectangle keeps one Overlay
 * on its stack, passes its address to every signal handler and to the grab retry timeout, and runs
 * a private main loop until Finish stores a result and quits it. After the loop, pending sources
 * are removed, the grab is released and the window destroyed, in that order.
 */
#include "programs/pictor/overlay.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "programs/pictor/window_at_point.h"

namespace Lumoba::Pictor {

namespace {

// Attempts to grab the pointer and keyboard, spaced by kGrabRetryMs: another
// program may hold a grab for a moment (a menu closing, a key still pressed).
constexpr int kGrabAttempts = 20;
// The first attempt runs at once on map, so 20 failed attempts give up after about 19 × 100 ms =
// 1.9 s.
constexpr guint kGrabRetryMs = 100;

// State shared by every callback of one PickRectangle call; shot is never unreffed here. (x0, y0)
// is the press point and (x1, y1) the latest pointer point, both in root coordinates.
struct Overlay {
    GdkPixbuf* shot = nullptr;
    GtkWidget* window = nullptr;
    GMainLoop* loop = nullptr;
    int width = 0;
    int height = 0;
    bool pressed = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int grabAttempts = 0;
    bool grabbed = false;
    std::optional<Rect> result;
};

// May run more than once; each call overwrites the result that PickRectangle returns.
void Finish(Overlay* o, std::optional<Rect> result) {
    o->result = result;
    if (g_main_loop_is_running(o->loop)) g_main_loop_quit(o->loop);
}

gboolean draw_cb(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* o = static_cast<Overlay*>(data);
    gdk_cairo_set_source_pixbuf(cr, o->shot, 0, 0);
    cairo_paint(cr);
    // Everything outside the selection is dimmed; the selection shows as it is.
    Rect sel = o->pressed ? SpanRect(o->x0, o->y0, o->x1, o->y1, o->width, o->height) : Rect{};
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    // With the even-odd rule the screen rectangle plus the selection rectangle fills all but the
    // selection; without a selection the whole screen is dimmed.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, o->width, o->height);
    if (sel.width > 0 && sel.height > 0) cairo_rectangle(cr, sel.x, sel.y, sel.width, sel.height);
    cairo_fill(cr);
    if (sel.width > 0 && sel.height > 0) {
        cairo_set_source_rgb(cr, 0.2, 0.6, 1.0);
        cairo_set_line_width(cr, 1);
        // The half-pixel offset puts the 1-pixel line on pixel centres just outside: a selection
        // at x 10, width 5 strokes columns 9 and 15, leaving 10 to 14 untouched.
        cairo_rectangle(cr, sel.x - 0.5, sel.y - 0.5, sel.width + 1, sel.height + 1);
        cairo_stroke(cr);
    }
    return TRUE;
}

gboolean press_cb(GtkWidget*, GdkEventButton* ev, gpointer data) {
    auto* o = static_cast<Overlay*>(data);
    // Other buttons are swallowed and start nothing.
    if (ev->button != 1) return TRUE;
    o->pressed = true;
    // The window sits at 0,0 with the shot's size, so root coordinates are pixel positions in the
    // shot.
    o->x0 = o->x1 = static_cast<int>(ev->x_root);
    o->y0 = o->y1 = static_cast<int>(ev->y_root);
    return TRUE;
}

gboolean motion_cb(GtkWidget* w, GdkEventMotion* ev, gpointer data) {
    auto* o = static_cast<Overlay*>(data);
    if (!o->pressed) return TRUE;
    o->x1 = static_cast<int>(ev->x_root);
    o->y1 = static_cast<int>(ev->y_root);
    gtk_widget_queue_draw(w);
    return TRUE;
}

gboolean release_cb(GtkWidget* w, GdkEventButton* ev, gpointer data) {
    auto* o = static_cast<Overlay*>(data);
    // A release with no press seen by the overlay, such as a button already down before the grab,
    // is ignored.
    if (ev->button != 1 || !o->pressed) return TRUE;
    o->x1 = static_cast<int>(ev->x_root);
    o->y1 = static_cast<int>(ev->y_root);
    // Press at 100,100 and release at 102,101 is a click; release at 103,101 is a drag.
    if (!IsClick(o->x0, o->y0, o->x1, o->y1)) {
        Rect r = SpanRect(o->x0, o->y0, o->x1, o->y1, o->width, o->height);
        if (r.width > 0 && r.height > 0) return Finish(o, r), TRUE;
        o->pressed = false;  // dragged entirely off the screen: pick again
        gtk_widget_queue_draw(w);
        return TRUE;
    }
    // A click takes the topmost window under the pointer, skipping the overlay's own X window; no
    // window, or one wholly off the screen, gives the whole screen.
    Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(w));
    Window self = GDK_WINDOW_XID(gtk_widget_get_window(w));
    Rect whole{0, 0, o->width, o->height};
    Rect r = ClipToScreen(TopWindowRectAt(display, self, o->x1, o->y1).value_or(whole), o->width,
                          o->height);
    Finish(o, r.width > 0 && r.height > 0 ? r : whole);
    return TRUE;
}

gboolean key_cb(GtkWidget*, GdkEventKey* ev, gpointer data) {
    // Every other key is swallowed.
    if (ev->keyval == GDK_KEY_Escape) Finish(static_cast<Overlay*>(data), std::nullopt);
    return TRUE;
}

gboolean try_grab_cb(gpointer data) {
    auto* o = static_cast<Overlay*>(data);
    GdkWindow* win = gtk_widget_get_window(o->window);
    GdkDisplay* display = gdk_window_get_display(win);
    GdkCursor* cursor = gdk_cursor_new_for_display(display, GDK_CROSSHAIR);
    GdkGrabStatus status =
        gdk_seat_grab(gdk_display_get_default_seat(display), win, GDK_SEAT_CAPABILITY_ALL, TRUE,
                      cursor, nullptr, nullptr, nullptr);
    if (cursor) g_object_unref(cursor);
    if (status == GDK_GRAB_SUCCESS) {
        o->grabbed = true;
        std::printf("selecting\n");
        std::fflush(stdout);
        return G_SOURCE_REMOVE;
    }
    // Each failed attempt counts; the 20th ends the pick with nullopt.
    if (++o->grabAttempts >= kGrabAttempts) {
        std::fprintf(stderr, "Pictor: the screen cannot be grabbed\n");
        Finish(o, std::nullopt);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

gboolean map_cb(GtkWidget*, GdkEvent*, gpointer data) {
    auto* o = static_cast<Overlay*>(data);
    // A retry timeout is added only when the immediate attempt fails; FALSE lets the map event go
    // on to other handlers.
    if (try_grab_cb(o) == G_SOURCE_CONTINUE) g_timeout_add(kGrabRetryMs, try_grab_cb, o);
    return FALSE;
}

gboolean delete_cb(GtkWidget*, GdkEvent*, gpointer data) {
    // Closing counts as a cancel; TRUE keeps GTK from destroying the window, which PickRectangle
    // destroys itself.
    Finish(static_cast<Overlay*>(data), std::nullopt);
    return TRUE;
}

}  // namespace

std::optional<Rect> PickRectangle(GdkPixbuf* shot) {
    Overlay o;
    o.shot = shot;
    o.width = gdk_pixbuf_get_width(shot);
    o.height = gdk_pixbuf_get_height(shot);
    o.loop = g_main_loop_new(nullptr, FALSE);
    // A popup window is not managed or decorated by the window manager, so it can cover the whole
    // screen.
    o.window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(o.window), "Pictor");
    gtk_widget_set_app_paintable(o.window, TRUE);
    gtk_window_move(GTK_WINDOW(o.window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(o.window), o.width, o.height);
    gtk_widget_add_events(o.window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                        GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(o.window, "draw", G_CALLBACK(draw_cb), &o);
    g_signal_connect(o.window, "button-press-event", G_CALLBACK(press_cb), &o);
    g_signal_connect(o.window, "motion-notify-event", G_CALLBACK(motion_cb), &o);
    g_signal_connect(o.window, "button-release-event", G_CALLBACK(release_cb), &o);
    g_signal_connect(o.window, "key-press-event", G_CALLBACK(key_cb), &o);
    g_signal_connect(o.window, "map-event", G_CALLBACK(map_cb), &o);
    g_signal_connect(o.window, "delete-event", G_CALLBACK(delete_cb), &o);
    gtk_widget_show(o.window);
    // Blocks until Finish quits the loop.
    g_main_loop_run(o.loop);
    // The retry source may still be pending; it must not outlive `o`.
    while (g_source_remove_by_user_data(&o)) {
    }
    // Released before the window is destroyed, since the display is reached through it.
    if (o.grabbed) gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(o.window)));
    gtk_widget_destroy(o.window);
    g_main_loop_unref(o.loop);
    return o.result;
}

}  // namespace Lumoba::Pictor
