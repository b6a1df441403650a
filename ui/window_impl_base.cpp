// WindowImplBase: the window's life (making the GTK window and its surface,
// showing, modal runs, embedding in another window, closing and tearing down).
// The rest of the class is in window_skin.cpp (layout file, images, fonts),
// window_input.cpp (pointer, keys, focus), window_layout.cpp (geometry, layout
// and painting) and window_controls.cpp (finding controls, native children,
// notifications, control timers through ControlTimers).
#include "ui/window_impl_base.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/fixed_window_size.h"
#include "ui/layout_builder.h"
#include "ui/window_surface.h"

namespace Lumoba::UI {
namespace {

// The key under which each GTK window stores its WindowImplBase pointer: FromGtkWindow reads it
// and TearDown clears it.
constexpr const char* kWindowKey = "lumoba-window-impl";

}  // namespace

WindowImplBase::WindowImplBase() = default;

// The window's signal handlers are disconnected before it is destroyed, so destroy_cb cannot run
// HandleDestroy and OnFinalMessage on an object already being destroyed. The pointer is saved
// because TearDown nulls window_. Without a window, TearDown still drops the controls, timers and
// images.
WindowImplBase::~WindowImplBase() {
    if (window_) {
        for (gulong h : windowHandlers_) g_signal_handler_disconnect(window_, h);
        windowHandlers_.clear();
        GtkWindow* window = window_;
        TearDown();
        gtk_widget_destroy(GTK_WIDGET(window));
    } else {
        TearDown();
    }
}

WindowImplBase* WindowImplBase::FromGtkWindow(GtkWindow* window) {
    return window ? static_cast<WindowImplBase*>(g_object_get_data(G_OBJECT(window), kWindowKey))
                  : nullptr;
}

// A second Create is ignored. The layout is read and the control tree built before any GTK object
// exists, so a LayoutError thrown there leaves the object uncreated. Window attributes are read
// only when the root tag is "Window" in any letter case.
void WindowImplBase::Create(GtkWindow* owner, std::string_view title, WindowKind kind) {
    if (window_) return;
    const std::string path = LayoutPath().string();
    const LayoutNode layout = LoadLayoutFile(path);
    if (EqualsNoCase(layout.tag, "Window")) LoadWindowAttributes(layout);
    std::unique_ptr<Control> root = LayoutBuilder::Build(
        LayoutBuilder::ControlRoot(layout, path),
        [this](std::string_view cls) { return CreateControl(cls); }, path);

    owner_ = owner;
    kind_ = kind;
    window_ = GTK_WINDOW(
        gtk_window_new(kind == WindowKind::Overlay ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
    g_object_set_data(G_OBJECT(window_), kWindowKey, this);
    gtk_widget_set_name(GTK_WIDGET(window_), GetWindowClassName().c_str());
    gtk_window_set_title(window_, std::string(title).c_str());
    gtk_window_set_decorated(window_, FALSE);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
    // Each side is at least 1 pixel: an initial size of 0×0 becomes 1×1.
    gtk_window_set_default_size(window_, std::max(1, initialSize_.cx),
                                std::max(1, initialSize_.cy));
    // Minimum-size hints are set only when at least one minimum side is positive.
    if (minSize_.cx > 0 || minSize_.cy > 0) {
        GdkGeometry hints{};
        hints.min_width = minSize_.cx;
        hints.min_height = minSize_.cy;
        gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (owner) gtk_window_set_transient_for(window_, owner);
    switch (kind) {
        case WindowKind::Normal:
            break;
        case WindowKind::Dialog:
            gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_DIALOG);
            gtk_window_set_skip_taskbar_hint(window_, TRUE);
            break;
        case WindowKind::Popup:
            gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_POPUP_MENU);
            gtk_window_set_skip_taskbar_hint(window_, TRUE);
            gtk_window_set_skip_pager_hint(window_, TRUE);
            break;
        case WindowKind::Overlay:
            gtk_window_set_accept_focus(window_, FALSE);
            break;
    }
    // Without a size box, only Normal windows are made resizable; with one, the resizable flag is
    // left as it is.
    if (sizeBox_ == Rect{}) gtk_window_set_resizable(window_, kind == WindowKind::Normal);
    FixSizeUnlessResizable(window_, std::max(1, initialSize_.cx), std::max(1, initialSize_.cy));

    surface_ = WindowSurfaceNew(surface_allocate_cb, this);
    gtk_container_add(GTK_CONTAINER(window_), surface_);
    gtk_widget_show(surface_);
    gtk_widget_set_has_tooltip(surface_, TRUE);

    // These ids are kept so the destructor and the failure path below can disconnect them; the
    // surface's handlers are not stored.
    windowHandlers_ = {
        g_signal_connect(window_, "key-press-event", G_CALLBACK(key_press_cb), this),
        g_signal_connect(window_, "delete-event", G_CALLBACK(delete_cb), this),
        g_signal_connect(window_, "window-state-event", G_CALLBACK(state_cb), this),
        g_signal_connect(window_, "focus-out-event", G_CALLBACK(focus_out_cb), this),
        g_signal_connect(window_, "configure-event", G_CALLBACK(configure_cb), this),
        g_signal_connect(window_, "destroy", G_CALLBACK(destroy_cb), this),
    };
    g_signal_connect(surface_, "draw", G_CALLBACK(draw_cb), this);
    g_signal_connect_after(surface_, "draw", G_CALLBACK(draw_after_cb), this);
    g_signal_connect(surface_, "button-press-event", G_CALLBACK(button_press_cb), this);
    g_signal_connect(surface_, "button-release-event", G_CALLBACK(button_release_cb), this);
    g_signal_connect(surface_, "motion-notify-event", G_CALLBACK(motion_cb), this);
    g_signal_connect(surface_, "leave-notify-event", G_CALLBACK(leave_cb), this);
    g_signal_connect(surface_, "enter-notify-event", G_CALLBACK(surface_enter_cb), this);
    g_signal_connect(surface_, "scroll-event", G_CALLBACK(scroll_cb), this);
    g_signal_connect(surface_, "query-tooltip", G_CALLBACK(query_tooltip_cb), this);

    root_ = std::move(root);
    // The root gets this window as its manager and no parent before DoInit runs.
    root_->SetManager(this, nullptr);
    root_->DoInit();
    // If InitWindow throws, the half-made window is undone as in the destructor: handlers first,
    // so destroy_cb stays silent, then TearDown and destruction. The exception is then rethrown
    // with window_ null again.
    try {
        InitWindow();
    } catch (...) {
        for (gulong h : windowHandlers_) g_signal_handler_disconnect(window_, h);
        windowHandlers_.clear();
        GtkWindow* window = window_;
        TearDown();
        gtk_widget_destroy(GTK_WIDGET(window));
        throw;
    }
    // One layout pass for the initial size, before the window is ever shown.
    LayoutNow();
}

void WindowImplBase::SendWindowInit() {
    // The window-init notification goes out at most once per object, on the first show.
    if (windowInitSent_) return;
    windowInitSent_ = true;
    SendNotify(root_.get(), NotifyType::kWindowInit);
}

void WindowImplBase::EmbedIn(GtkFixed* parent) {
    // Ignored before Create, without a parent, and when already embedded.
    if (!window_ || !surface_ || !parent || embeddedIn_) return;
    // Held while it has no parent.
    g_autoptr(GtkWidget) keep = GTK_WIDGET(g_object_ref(surface_));
    gtk_container_remove(GTK_CONTAINER(window_), surface_);
    gtk_widget_hide(surface_);
    gtk_widget_set_can_focus(surface_, FALSE);  // the parent window keeps the keyboard
    // The area starts at the parent's origin with the initial size, each side at least 1;
    // ShowWindow later moves it to embeddedRect_.
    embeddedRect_ = {0, 0, std::max(1, initialSize_.cx), std::max(1, initialSize_.cy)};
    gtk_widget_set_size_request(surface_, embeddedRect_.Width(), embeddedRect_.Height());
    gtk_fixed_put(parent, surface_, 0, 0);
    embeddedIn_ = parent;
    embeddedDestroyHandler_ =
        g_signal_connect(surface_, "destroy", G_CALLBACK(embedded_surface_destroy_cb), this);
}

void WindowImplBase::embedded_surface_destroy_cb(GtkWidget*, gpointer self) {
    GuardCallback("WindowImplBase::embedded_surface_destroy_cb", [&] {
        // The parent went away with the surface: the window ends too.
        auto* w = static_cast<WindowImplBase*>(self);
        // The fields are cleared first, so the TearDown reached through the window's destroy
        // signal neither destroys the surface a second time nor disconnects a handler that is
        // gone.
        w->embeddedDestroyHandler_ = 0;
        w->embeddedIn_ = nullptr;
        w->surface_ = nullptr;
        if (w->window_) gtk_widget_destroy(GTK_WIDGET(w->window_));
    });
}

void WindowImplBase::RaiseEmbedded() {
    if (embeddedIn_ && surface_ && gtk_widget_get_realized(surface_))
        gdk_window_raise(gtk_widget_get_window(surface_));
}

// When embedded, only the surface is shown or hidden; the GtkWindow itself is never shown.
void WindowImplBase::ShowWindow(bool show, bool focus) {
    if (!window_) return;
    if (embeddedIn_) {
        if (!show) {
            gtk_widget_hide(surface_);
            return;
        }
        SendWindowInit();
        // SendWindowInit runs handlers and Notify, which may destroy the window, so window_ and
        // surface_ are checked again before use.
        if (!window_ || !surface_) return;
        gtk_widget_show(surface_);
        const Rect r = embeddedRect_;
        MoveWindow(r.left, r.top, r.Width(), r.Height());
        RaiseEmbedded();
        return;
    }
    if (!show) {
        gtk_widget_hide(GTK_WIDGET(window_));
        return;
    }
    SendWindowInit();
    if (!window_) return;
    // Overlay windows, or a show without focus, turn focus-on-map off only for this one show and
    // then restore it.
    if (kind_ == WindowKind::Overlay || !focus) {
        gtk_window_set_focus_on_map(window_, FALSE);
        gtk_widget_show(GTK_WIDGET(window_));
        gtk_window_set_focus_on_map(window_, TRUE);
    } else {
        gtk_window_present(window_);
    }
}

bool WindowImplBase::IsWindowVisible() const {
    if (embeddedIn_) return window_ && surface_ && gtk_widget_get_visible(surface_);
    return window_ && gtk_widget_get_visible(GTK_WIDGET(window_));
}

// Returns -1 without a window. modalResult_ points at the local `result`, and HandleDestroy writes
// closeCode_ through it and quits the loop.
int WindowImplBase::ShowModal() {
    if (!window_) return -1;
    int result = -1;
    int* previousResult = modalResult_;
    modalResult_ = &result;
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    GMainLoop* previousLoop = modalLoop_;
    modalLoop_ = loop;
    // The modal flag is set before the show.
    gtk_window_set_modal(window_, TRUE);
    ShowWindow(true);
    // The window may be destroyed (and even deleted) while the loop runs; only
    // locals are used after it.
    if (modalResult_ == &result) g_main_loop_run(loop);
    (void)previousResult;
    (void)previousLoop;
    // `result` stays -1 unless HandleDestroy wrote closeCode_, which itself starts at -1, so a
    // destruction without Close also returns -1.
    return result;
}

void WindowImplBase::Close(int code) {
    if (!window_) return;
    closeCode_ = code;
    // Repeated Close calls before the idle callback runs share one idle source, and the last code
    // given wins.
    if (!closeIdle_) closeIdle_ = g_idle_add(close_idle_cb, this);
}

gboolean WindowImplBase::close_idle_cb(gpointer self) {
    auto* w = static_cast<WindowImplBase*>(self);
    // Zeroed before DestroyNow, so TearDown does not try to remove the source that is running now.
    w->closeIdle_ = 0;
    GuardCallback("WindowImplBase::close_idle_cb", [w] { w->DestroyNow(); });
    return G_SOURCE_REMOVE;
}

void WindowImplBase::RequestClose() {
    // Without an earlier Close, closeCode_ is still -1 and the code used is 0; otherwise the
    // earlier code is kept.
    if (window_ && OnCloseRequest()) Close(closeCode_ >= 0 ? closeCode_ : 0);
}

void WindowImplBase::DestroyNow() {
    if (!window_) return;
    // The focus leaves the window's entries first: taken out while the window is
    // being destroyed, an entry would stay its focus widget after it is freed.
    gtk_window_set_focus(window_, nullptr);
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void WindowImplBase::destroy_cb(GtkWidget*, gpointer self) {
    GuardCallback("WindowImplBase::destroy_cb",
                  [&] { static_cast<WindowImplBase*>(self)->HandleDestroy(); });
}

void WindowImplBase::HandleDestroy() {
    windowHandlers_.clear();
    // The modal result is written and the loop told to quit before TearDown, while closeCode_
    // still holds the code Close was given.
    if (modalResult_) *modalResult_ = closeCode_;
    modalResult_ = nullptr;
    if (modalLoop_) g_main_loop_quit(modalLoop_);
    modalLoop_ = nullptr;
    TearDown();
    OnFinalMessage();  // last: the object may be gone after this
}

void WindowImplBase::TearDown() {
    // A pending close idle is cancelled so close_idle_cb never runs for a torn-down window.
    if (closeIdle_) g_source_remove(closeIdle_);
    closeIdle_ = 0;
    timers_.Clear();
    hot_ = capture_ = focus_ = nullptr;
    // A native child (an entry) that has the keyboard focus must lose it before it
    // goes: the window being destroyed would otherwise still name it as its focus.
    if (window_) gtk_window_set_focus(window_, nullptr);
    // Destroyed with root_ already empty, and while the surface still exists
    // (the controls detach their native widgets from it).
    std::unique_ptr<Control> root = std::move(root_);
    root.reset();
    // natives_ is emptied only after the controls were destroyed and had their chance to detach.
    natives_.clear();
    if (embeddedIn_ && surface_) {
        // The surface lives in another window's container: it goes with this window.
        g_signal_handler_disconnect(surface_, embeddedDestroyHandler_);
        gtk_widget_destroy(surface_);
    }
    embeddedIn_ = nullptr;
    embeddedDestroyHandler_ = 0;
    images_.clear();
    // Clears the back pointer, so FromGtkWindow returns nullptr for this GTK window from now on.
    if (window_) g_object_set_data(G_OBJECT(window_), kWindowKey, nullptr);
    window_ = nullptr;
    surface_ = nullptr;
}

gboolean WindowImplBase::delete_cb(GtkWidget*, GdkEvent*, gpointer self) {
    return GuardCallback("WindowImplBase::delete_cb", TRUE, [&]() -> gboolean {
        // OnCloseRequest decides; when it agrees, destruction happens later from the close idle
        // callback.
        static_cast<WindowImplBase*>(self)->RequestClose();
        return TRUE;  // the window goes (if at all) through Close
    });
}

gboolean WindowImplBase::focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
    return GuardCallback("WindowImplBase::focus_out_cb", FALSE, [&]() -> gboolean {
        static_cast<WindowImplBase*>(self)->OnKillFocus();
        // FALSE lets GTK's own focus-out handling go on.
        return FALSE;
    });
}

}  // namespace Lumoba::UI
