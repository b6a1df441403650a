#include "ui/window_impl_base.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/paths.h"
#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/container.h"
#include "ui/layout_builder.h"
#include "ui/window_surface.h"

namespace Lumoba::UI {
namespace {

constexpr const char* kWindowKey = "lumoba-window-impl";

std::mutex& SkinRootMutex() {
    static std::mutex m;
    return m;
}
std::filesystem::path& SkinRootStorage() {
    static std::filesystem::path root;
    return root;
}

Control* FindByName(Control* c, std::string_view name) {
    if (!c) return nullptr;
    if (c->GetName() == name) return c;
    if (auto* box = dynamic_cast<Container*>(c))
        for (int i = 0; i < box->GetCount(); ++i)
            if (Control* hit = FindByName(box->GetItemAt(i), name)) return hit;
    return nullptr;
}

bool IsInside(const Control* c, const Control* ancestor) {
    for (const Control* p = c; p; p = p->GetParent())
        if (p == ancestor) return true;
    return false;
}

unsigned Modifiers(guint state) { return state & gtk_accelerator_get_default_mod_mask(); }

}  // namespace

// ---- skin root -------------------------------------------------------------------

std::filesystem::path WindowImplBase::SkinRoot() {
    std::lock_guard lock(SkinRootMutex());
    if (SkinRootStorage().empty()) SkinRootStorage() = Platform::ExecutableFolder() / "skin";
    return SkinRootStorage();
}

void WindowImplBase::SetSkinRoot(std::filesystem::path folder) {
    std::lock_guard lock(SkinRootMutex());
    SkinRootStorage() = std::move(folder);
}

// ---- life ----------------------------------------------------------------------

WindowImplBase::WindowImplBase() = default;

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

Control* WindowImplBase::CreateControl(std::string_view) { return nullptr; }

std::filesystem::path WindowImplBase::LayoutPath() const { return GetSkinFolder() / GetSkinFile(); }

void WindowImplBase::ThrowMissingControl(std::string_view name) const {
    throw LayoutError("window \"" + GetWindowClassName() + "\": essential control \"" +
                      std::string(name) + "\" is missing from layout file " +
                      LayoutPath().string());
}

WindowImplBase* WindowImplBase::FromGtkWindow(GtkWindow* window) {
    return window ? static_cast<WindowImplBase*>(g_object_get_data(G_OBJECT(window), kWindowKey))
                  : nullptr;
}

void WindowImplBase::LoadWindowAttributes(const LayoutNode& node) {
    const std::string origin = LayoutPath().string();
    auto bad = [&](const std::string& key, const std::string& value) {
        return LayoutError("invalid value \"" + value + "\" of attribute \"" + key + "\" in " +
                           origin + " line " + std::to_string(node.line) + ", <Window>");
    };
    for (const auto& [key, value] : node.attributes) {
        if (EqualsNoCase(key, "size") || EqualsNoCase(key, "mininfo") ||
            EqualsNoCase(key, "roundcorner")) {
            const auto s = ParseSize(value);
            if (!s || s->cx < 0 || s->cy < 0) throw bad(key, value);
            if (EqualsNoCase(key, "size"))
                initialSize_ = *s;
            else if (EqualsNoCase(key, "mininfo"))
                minSize_ = *s;
            else
                roundCorner_ = *s;
        } else if (EqualsNoCase(key, "caption") || EqualsNoCase(key, "sizebox")) {
            const auto r = ParseRect(value);
            if (!r) throw bad(key, value);
            (EqualsNoCase(key, "caption") ? caption_ : sizeBox_) = *r;
        } else {
            g_warning("%s: unknown window attribute \"%s\" ignored", origin.c_str(), key.c_str());
        }
    }
    for (const LayoutNode& child : node.children) {
        if (!EqualsNoCase(child.tag, "Font")) continue;
        const std::string* id = child.Find("id");
        const std::string* face = child.Find("name");
        const std::string* size = child.Find("size");
        const auto idValue = id ? ParseInt(*id) : std::nullopt;
        const auto sizeValue = size ? ParseInt(*size) : std::optional<int>(12);
        if (!idValue || !sizeValue || *sizeValue <= 0)
            throw LayoutError("font without a valid id and size in " + origin + " line " +
                              std::to_string(child.line));
        std::string desc = face ? *face : std::string("Noto Sans CJK SC");
        const std::string* bold = child.Find("bold");
        const std::string* italic = child.Find("italic");
        if (bold && ParseBool(*bold).value_or(false)) desc += " Bold";
        if (italic && ParseBool(*italic).value_or(false)) desc += " Italic";
        desc += " " + std::to_string(*sizeValue) + "px";
        const std::string* isDefault = child.Find("default");
        AddFont(*idValue, desc, isDefault && ParseBool(*isDefault).value_or(false));
    }
}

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
    gtk_window_set_default_size(window_, std::max(1, initialSize_.cx),
                                std::max(1, initialSize_.cy));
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
    if (sizeBox_ == Rect{}) gtk_window_set_resizable(window_, kind == WindowKind::Normal);

    surface_ = WindowSurfaceNew(surface_allocate_cb, this);
    gtk_container_add(GTK_CONTAINER(window_), surface_);
    gtk_widget_show(surface_);
    gtk_widget_set_has_tooltip(surface_, TRUE);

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
    root_->SetManager(this, nullptr);
    root_->DoInit();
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
    LayoutNow();
}

void WindowImplBase::SendWindowInit() {
    if (windowInitSent_) return;
    windowInitSent_ = true;
    SendNotify(root_.get(), NotifyType::kWindowInit);
}

void WindowImplBase::EmbedIn(GtkFixed* parent) {
    if (!window_ || !surface_ || !parent || embeddedIn_) return;
    // Held while it has no parent.
    g_autoptr(GtkWidget) keep = GTK_WIDGET(g_object_ref(surface_));
    gtk_container_remove(GTK_CONTAINER(window_), surface_);
    gtk_widget_hide(surface_);
    gtk_widget_set_can_focus(surface_, FALSE);  // the parent window keeps the keyboard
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

void WindowImplBase::ShowWindow(bool show, bool focus) {
    if (!window_) return;
    if (embeddedIn_) {
        if (!show) {
            gtk_widget_hide(surface_);
            return;
        }
        SendWindowInit();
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

int WindowImplBase::ShowModal() {
    if (!window_) return -1;
    int result = -1;
    int* previousResult = modalResult_;
    modalResult_ = &result;
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    GMainLoop* previousLoop = modalLoop_;
    modalLoop_ = loop;
    gtk_window_set_modal(window_, TRUE);
    ShowWindow(true);
    // The window may be destroyed (and even deleted) while the loop runs; only
    // locals are used after it.
    if (modalResult_ == &result) g_main_loop_run(loop);
    (void)previousResult;
    (void)previousLoop;
    return result;
}

void WindowImplBase::Close(int code) {
    if (!window_) return;
    closeCode_ = code;
    if (!closeIdle_) closeIdle_ = g_idle_add(close_idle_cb, this);
}

gboolean WindowImplBase::close_idle_cb(gpointer self) {
    auto* w = static_cast<WindowImplBase*>(self);
    w->closeIdle_ = 0;
    GuardCallback("WindowImplBase::close_idle_cb", [w] { w->DestroyNow(); });
    return G_SOURCE_REMOVE;
}

void WindowImplBase::RequestClose() {
    if (window_ && OnCloseRequest()) Close(closeCode_ >= 0 ? closeCode_ : 0);
}

void WindowImplBase::DestroyNow() {
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void WindowImplBase::destroy_cb(GtkWidget*, gpointer self) {
    GuardCallback("WindowImplBase::destroy_cb", [&] { static_cast<WindowImplBase*>(self)->HandleDestroy(); });
}

void WindowImplBase::HandleDestroy() {
    windowHandlers_.clear();
    if (modalResult_) *modalResult_ = closeCode_;
    modalResult_ = nullptr;
    if (modalLoop_) g_main_loop_quit(modalLoop_);
    modalLoop_ = nullptr;
    TearDown();
    OnFinalMessage();  // last: the object may be gone after this
}

void WindowImplBase::TearDown() {
    if (closeIdle_) g_source_remove(closeIdle_);
    closeIdle_ = 0;
    for (auto& t : timers_) g_source_remove(t->source);
    timers_.clear();
    hot_ = capture_ = focus_ = nullptr;
    // Destroyed with root_ already empty, and while the surface still exists
    // (the controls detach their native widgets from it).
    std::unique_ptr<Control> root = std::move(root_);
    root.reset();
    natives_.clear();
    if (embeddedIn_ && surface_) {
        // The surface lives in another window's container: it goes with this window.
        g_signal_handler_disconnect(surface_, embeddedDestroyHandler_);
        gtk_widget_destroy(surface_);
    }
    embeddedIn_ = nullptr;
    embeddedDestroyHandler_ = 0;
    images_.clear();
    if (window_) g_object_set_data(G_OBJECT(window_), kWindowKey, nullptr);
    window_ = nullptr;
    surface_ = nullptr;
}

// ---- geometry -----------------------------------------------------------------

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

void WindowImplBase::MoveWindow(int x, int y, int width, int height) {
    if (!window_) return;
    if (embeddedIn_) {
        if (!surface_) return;
        embeddedRect_ = {x, y, x + std::max(1, width), y + std::max(1, height)};
        gtk_fixed_move(embeddedIn_, surface_, x, y);
        gtk_widget_set_size_request(surface_, embeddedRect_.Width(), embeddedRect_.Height());
        // Placed now as well: a move asked for while the parent is being laid out
        // would otherwise wait for the parent's next allocation.
        GtkWidget* parent = GTK_WIDGET(embeddedIn_);
        if (gtk_widget_get_visible(surface_) && gtk_widget_get_realized(parent)) {
            GtkAllocation at{};
            gtk_widget_get_allocation(parent, &at);
            const bool own = gtk_widget_get_has_window(parent);
            GtkRequisition min;
            gtk_widget_get_preferred_size(surface_, &min, nullptr);
            GtkAllocation a{(own ? 0 : at.x) + x, (own ? 0 : at.y) + y, embeddedRect_.Width(),
                            embeddedRect_.Height()};
            gtk_widget_size_allocate(surface_, &a);
        }
        return;
    }
    gtk_window_move(window_, x, y);
    gtk_window_resize(window_, std::max(1, width), std::max(1, height));
}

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
    shapeSize_ = {};
    UpdateShape();
}

void WindowImplBase::UpdateShape() {
    if (!window_ || !gtk_widget_get_realized(GTK_WIDGET(window_))) return;
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    if (shapeSize_ == Size{w, h} && shapeZoomed_ == zoomed_) return;
    shapeSize_ = {w, h};
    shapeZoomed_ = zoomed_;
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
    cairo_rectangle_int_t middle{0, ry, w, h - 2 * ry};
    cairo_region_union_rectangle(region, &middle);
    for (int i = 0; i < ry; ++i) {
        const double dy = (ry - i - 0.5) / ry;
        const int inset = static_cast<int>(rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy)) + 0.5);
        cairo_rectangle_int_t top{inset, i, w - 2 * inset, 1};
        cairo_rectangle_int_t bottom{inset, h - 1 - i, w - 2 * inset, 1};
        cairo_region_union_rectangle(region, &top);
        cairo_region_union_rectangle(region, &bottom);
    }
    gtk_widget_shape_combine_region(GTK_WIDGET(window_), region);
}

void WindowImplBase::LayoutNow() {
    if (!root_ || !window_) return;
    int w = 0, h = 0;
    if (surface_ && gtk_widget_get_realized(surface_)) {
        w = gtk_widget_get_allocated_width(surface_);
        h = gtk_widget_get_allocated_height(surface_);
    } else {
        gtk_window_get_size(window_, &w, &h);
    }
    inLayout_ = true;
    root_->SetPos({0, 0, w, h});
    inLayout_ = false;
    if (surface_) gtk_widget_queue_allocate(surface_);
}

void WindowImplBase::surface_allocate_cb(gpointer self, int width, int height) {
    GuardCallback("WindowImplBase::surface_allocate_cb",
                  [&] { static_cast<WindowImplBase*>(self)->OnSurfaceAllocate(width, height); });
}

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
    if (lastSize_ != Size{width, height}) {
        lastSize_ = {width, height};
        OnSize(width, height);
    }
}

// ---- controls ------------------------------------------------------------------

Control* WindowImplBase::FindControl(std::string_view name) const {
    return FindByName(root_.get(), name);
}

Control* WindowImplBase::FindControl(Point pt) const {
    return root_ ? root_->FindControlAt(pt) : nullptr;
}

Control* WindowImplBase::FindSubControl(Control* parent, std::string_view name) {
    return FindByName(parent, name);
}

void WindowImplBase::Invalidate(const Rect& r) {
    if (surface_ && !inLayout_)
        gtk_widget_queue_draw_area(surface_, r.left, r.top, r.Width(), r.Height());
}

void WindowImplBase::NeedUpdate() {
    if (surface_ && !inLayout_) gtk_widget_queue_allocate(surface_);
}

void WindowImplBase::AttachNative(Control* control, GtkWidget* widget) {
    if (!surface_) return;
    if (gtk_widget_get_parent(widget) != surface_) gtk_fixed_put(GTK_FIXED(surface_), widget, 0, 0);
    if (std::find(natives_.begin(), natives_.end(), control) == natives_.end())
        natives_.push_back(control);
    NeedUpdate();
}

void WindowImplBase::DetachNative(Control* control, GtkWidget* widget) {
    natives_.erase(std::remove(natives_.begin(), natives_.end(), control), natives_.end());
    if (surface_ && gtk_widget_get_parent(widget) == surface_)
        gtk_container_remove(GTK_CONTAINER(surface_), widget);
}

void WindowImplBase::PlaceNative(Control*) { NeedUpdate(); }

void WindowImplBase::ControlGone(Control* control) {
    if (hot_ == control) hot_ = nullptr;
    if (capture_ == control) capture_ = nullptr;
    if (focus_ == control) focus_ = nullptr;
    KillTimers(control);
    natives_.erase(std::remove(natives_.begin(), natives_.end(), control), natives_.end());
}

void WindowImplBase::ControlHidden(Control* control) {
    if (hot_ && IsInside(hot_, control)) hot_ = nullptr;
    if (capture_ && IsInside(capture_, control)) capture_ = nullptr;
    if (focus_ && IsInside(focus_, control)) SetFocus(nullptr);
}

// ---- notifications -----------------------------------------------------------------

int WindowImplBase::OnNotify(std::string type, std::string name, NotifyHandler handler) {
    const int id = nextSubscription_++;
    subscriptions_.push_back({id, std::move(type), std::move(name), std::move(handler)});
    return id;
}

void WindowImplBase::RemoveNotify(int id) {
    subscriptions_.erase(std::remove_if(subscriptions_.begin(), subscriptions_.end(),
                                        [id](const Subscription& s) { return s.id == id; }),
                         subscriptions_.end());
}

void WindowImplBase::SendNotify(Control* sender, std::string_view type, std::uint64_t wParam,
                                std::int64_t lParam) {
    Notification n;
    n.type = std::string(type);
    n.sender = sender;
    n.wParam = wParam;
    n.lParam = lParam;
    if (surface_ && gtk_widget_get_realized(surface_)) {
        gint x = 0, y = 0;
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(surface_));
        gdk_window_get_device_position(gtk_widget_get_window(surface_), gdk_seat_get_pointer(seat),
                                       &x, &y, nullptr);
        n.pt = {x, y};
    }
    // Handlers may subscribe or unsubscribe while running; walk a snapshot of
    // the ids and skip those removed meanwhile.
    std::vector<int> ids;
    for (const auto& s : subscriptions_)
        if (s.type == n.type && (s.name.empty() || (sender && s.name == sender->GetName())))
            ids.push_back(s.id);
    for (int id : ids) {
        auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                               [id](const Subscription& s) { return s.id == id; });
        if (it == subscriptions_.end()) continue;
        NotifyHandler handler = it->handler;  // the subscription may go while it runs
        handler(n);
    }
    Notify(n);
}

// ---- timers -----------------------------------------------------------------------

bool WindowImplBase::SetTimer(Control* control, std::uint64_t id, unsigned ms) {
    if (!control || !window_) return false;
    KillTimer(control, id);
    auto timer = std::make_unique<Timer>(Timer{this, control, id, 0});
    timer->source = g_timeout_add(std::max(1u, ms), timer_cb, timer.get());
    timers_.push_back(std::move(timer));
    return true;
}

void WindowImplBase::KillTimer(Control* control, std::uint64_t id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if ((*it)->control == control && (*it)->id == id) {
            g_source_remove((*it)->source);
            timers_.erase(it);
            return;
        }
    }
}

void WindowImplBase::KillTimers(Control* control) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if ((*it)->control == control) {
            g_source_remove((*it)->source);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

gboolean WindowImplBase::timer_cb(gpointer data) {
    auto* timer = static_cast<Timer*>(data);
    WindowImplBase* owner = timer->owner;
    const guint source = timer->source;
    GuardCallback("WindowImplBase::timer_cb", [timer] {
        UIEvent event;
        event.type = UIEventType::Timer;
        event.sender = timer->control;
        event.timerId = timer->id;
        timer->control->DoEvent(event);
    });
    // The handler may have killed this timer (freeing `timer`), also when it
    // threw.
    for (const auto& t : owner->timers_)
        if (t->source == source) return G_SOURCE_CONTINUE;
    return G_SOURCE_REMOVE;
}

// ---- focus ------------------------------------------------------------------------

void WindowImplBase::SetFocus(Control* control) {
    if (control == focus_) return;
    if (control && (!control->IsVisible() || !control->IsEnabled())) return;
    Control* old = focus_;
    focus_ = control;
    if (old) {
        UIEvent e;
        e.type = UIEventType::KillFocus;
        e.sender = old;
        old->DoEvent(e);
        SendNotify(old, NotifyType::kKillFocus);
    }
    if (focus_ != control) return;  // a handler moved the focus meanwhile
    if (control) {
        if (!control->GetNativeWidget() && surface_) gtk_widget_grab_focus(surface_);
        UIEvent e;
        e.type = UIEventType::SetFocus;
        e.sender = control;
        control->DoEvent(e);
        SendNotify(control, NotifyType::kSetFocus);
    } else if (surface_) {
        gtk_widget_grab_focus(surface_);
    }
}

void WindowImplBase::CollectFocusable(Control* c, std::vector<Control*>& out) const {
    if (!c || !c->IsVisible()) return;
    if (c->IsFocusable()) out.push_back(c);
    if (auto* box = dynamic_cast<Container*>(c))
        for (int i = 0; i < box->GetCount(); ++i) CollectFocusable(box->GetItemAt(i), out);
}

void WindowImplBase::FocusNext(bool forward) {
    std::vector<Control*> all;
    CollectFocusable(root_.get(), all);
    if (all.empty()) return;
    auto it = std::find(all.begin(), all.end(), focus_);
    std::size_t index = 0;
    if (it != all.end()) {
        const std::size_t at = static_cast<std::size_t>(it - all.begin());
        index = forward ? (at + 1) % all.size() : (at + all.size() - 1) % all.size();
    } else if (!forward) {
        index = all.size() - 1;
    }
    SetFocus(all[index]);
}

// ---- resources -------------------------------------------------------------------

std::filesystem::path WindowImplBase::ResolveSkinFile(const std::string& file) const {
    std::filesystem::path p(file);
    if (p.is_absolute()) return p;
    const std::filesystem::path full = GetSkinFolder() / p;
    std::error_code ec;
    if (std::filesystem::exists(full, ec)) return full;
    // Layouts name images in any case ("X.PNG" for "X.png").
    const std::string wanted = full.filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(full.parent_path(), ec)) {
        if (EqualsNoCase(entry.path().filename().string(), wanted)) return entry.path();
    }
    return full;
}

GdkPixbuf* WindowImplBase::GetImage(const std::string& file) {
    auto it = images_.find(file);
    if (it != images_.end()) return it->second.get();
    const std::string path = ResolveSkinFile(file).string();
    g_autoptr(GError) error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf)
        g_warning("window \"%s\": cannot load image %s: %s", GetWindowClassName().c_str(),
                  path.c_str(), error ? error->message : "");
    // A failure is cached too, so it is logged once.
    images_.emplace(file,
                    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>(pixbuf, g_object_unref));
    return pixbuf;
}

void WindowImplBase::RemoveImage(const std::string& file) {
    auto it = images_.find(file);
    if (it == images_.end()) return;
    images_.erase(it);
    if (surface_) gtk_widget_queue_draw(surface_);
}

void WindowImplBase::AddFont(int id, std::string description, bool isDefault) {
    if (isDefault) defaultFont_ = description;
    fonts_[id] = Font{std::move(description)};
}

std::string WindowImplBase::GetFontDescription(int id) const {
    auto it = fonts_.find(id);
    return it == fonts_.end() ? defaultFont_ : it->second.description;
}

// ---- input -----------------------------------------------------------------------

void WindowImplBase::SetHot(Control* c, Point pt) {
    if (c == hot_) return;
    Control* old = hot_;
    hot_ = c;
    if (old) {
        UIEvent e;
        e.type = UIEventType::MouseLeave;
        e.sender = old;
        e.pt = pt;
        old->DoEvent(e);
    }
    if (c && hot_ == c) {
        UIEvent e;
        e.type = UIEventType::MouseEnter;
        e.sender = c;
        e.pt = pt;
        c->DoEvent(e);
    }
}

void WindowImplBase::UpdateCursor(Control* c, Point pt) {
    if (!surface_ || !gtk_widget_get_realized(surface_)) return;
    const char* name = nullptr;
    const int w = gtk_widget_get_allocated_width(surface_);
    const int h = gtk_widget_get_allocated_height(surface_);
    if (!zoomed_ && !capture_) {
        const bool l = pt.x < sizeBox_.left, r = pt.x >= w - sizeBox_.right;
        const bool t = pt.y < sizeBox_.top, b = pt.y >= h - sizeBox_.bottom;
        if ((t && l) || (b && r))
            name = (t && l) ? "nw-resize" : "se-resize";
        else if ((t && r) || (b && l))
            name = (t && r) ? "ne-resize" : "sw-resize";
        else if (l || r)
            name = l ? "w-resize" : "e-resize";
        else if (t || b)
            name = t ? "n-resize" : "s-resize";
    }
    if (!name && c) {
        UIEvent e;
        e.type = UIEventType::SetCursor;
        e.sender = c;
        e.pt = pt;
        c->DoEvent(e);
        name = e.cursor;
    }
    GdkWindow* gw = gtk_widget_get_window(surface_);
    g_autoptr(GdkCursor) cursor =
        name ? gdk_cursor_new_from_name(gdk_window_get_display(gw), name) : nullptr;
    gdk_window_set_cursor(gw, cursor);
}

bool WindowImplBase::HandleFrameButton(GdkEventButton* ev, Control* target) {
    // An embedded area is moved and sized by its parent only.
    if (ev->button != 1 || !window_ || embeddedIn_) return false;
    const int w = gtk_widget_get_allocated_width(surface_);
    const int h = gtk_widget_get_allocated_height(surface_);
    const int x = static_cast<int>(ev->x), y = static_cast<int>(ev->y);
    if (!zoomed_ && ev->type == GDK_BUTTON_PRESS) {
        const bool l = x < sizeBox_.left, r = x >= w - sizeBox_.right;
        const bool t = y < sizeBox_.top, b = y >= h - sizeBox_.bottom;
        if (l || r || t || b) {
            GdkWindowEdge edge = t   ? (l   ? GDK_WINDOW_EDGE_NORTH_WEST
                                        : r ? GDK_WINDOW_EDGE_NORTH_EAST
                                            : GDK_WINDOW_EDGE_NORTH)
                                 : b ? (l   ? GDK_WINDOW_EDGE_SOUTH_WEST
                                        : r ? GDK_WINDOW_EDGE_SOUTH_EAST
                                            : GDK_WINDOW_EDGE_SOUTH)
                                     : (l ? GDK_WINDOW_EDGE_WEST : GDK_WINDOW_EDGE_EAST);
            gtk_window_begin_resize_drag(window_, edge, 1, static_cast<int>(ev->x_root),
                                         static_cast<int>(ev->y_root), ev->time);
            return true;
        }
    }
    const bool inCaption = caption_.bottom > caption_.top && x >= caption_.left &&
                           x < w - caption_.right && y >= caption_.top && y < caption_.bottom;
    if (!inCaption || (target && !target->IsCaption())) return false;
    if (ev->type == GDK_2BUTTON_PRESS) {
        if (sizeBox_ != Rect{}) zoomed_ ? Restore() : Maximize();
        return true;
    }
    gtk_window_begin_move_drag(window_, 1, static_cast<int>(ev->x_root),
                               static_cast<int>(ev->y_root), ev->time);
    return true;
}

gboolean WindowImplBase::button_press_cb(GtkWidget*, GdkEventButton* ev, gpointer self) {
    return GuardCallback("WindowImplBase::button_press_cb", TRUE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (!w->root_ || ev->type == GDK_3BUTTON_PRESS) return TRUE;
        const Point pt{static_cast<int>(ev->x), static_cast<int>(ev->y)};
        Control* target = w->FindControl(pt);
        if (w->HandleFrameButton(ev, target)) return TRUE;
        if (!target) return TRUE;
        UIEvent e;
        e.sender = target;
        e.pt = pt;
        e.modifiers = Modifiers(ev->state);
        if (ev->button == 1) {
            if (ev->type == GDK_2BUTTON_PRESS) {
                e.type = UIEventType::DblClick;
                target->DoEvent(e);
                return TRUE;
            }
            if (target->IsFocusable())
                w->SetFocus(target);
            else if (w->focus_ && w->focus_->GetNativeWidget())
                w->SetFocus(nullptr);
            if (!w->root_) return TRUE;
            target = w->FindControl(pt);  // focus handlers may have changed the tree
            if (!target) return TRUE;
            w->capture_ = target;
            e.sender = target;
            e.type = UIEventType::ButtonDown;
            target->DoEvent(e);
        } else if (ev->button == 3 && ev->type == GDK_BUTTON_PRESS) {
            e.type = UIEventType::RightButtonDown;
            target->DoEvent(e);
            if (!w->root_) return TRUE;
            target = w->FindControl(pt);
            if (!target) return TRUE;
            e.sender = target;
            e.type = UIEventType::ContextMenu;
            target->DoEvent(e);
            if (w->FindControl(pt) == target) w->SendNotify(target, NotifyType::kMenu, pt.x, pt.y);
        }
        return TRUE;
    });
}

gboolean WindowImplBase::button_release_cb(GtkWidget*, GdkEventButton* ev, gpointer self) {
    return GuardCallback("WindowImplBase::button_release_cb", TRUE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (ev->button != 1 || !w->capture_) return TRUE;
        Control* target = w->capture_;
        w->capture_ = nullptr;
        UIEvent e;
        e.type = UIEventType::ButtonUp;
        e.sender = target;
        e.pt = {static_cast<int>(ev->x), static_cast<int>(ev->y)};
        e.modifiers = Modifiers(ev->state);
        target->DoEvent(e);
        return TRUE;
    });
}

gboolean WindowImplBase::motion_cb(GtkWidget*, GdkEventMotion* ev, gpointer self) {
    return GuardCallback("WindowImplBase::motion_cb", TRUE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (!w->root_) return TRUE;
        const Point pt{static_cast<int>(ev->x), static_cast<int>(ev->y)};
        UIEvent e;
        e.type = UIEventType::MouseMove;
        e.pt = pt;
        e.modifiers = Modifiers(ev->state);
        if (w->capture_) {
            e.sender = w->capture_;
            w->capture_->DoEvent(e);
            if (w->capture_) w->UpdateCursor(w->capture_, pt);
            return TRUE;
        }
        Control* target = w->FindControl(pt);
        w->SetHot(target, pt);
        w->UpdateCursor(w->hot_, pt);
        if (w->hot_) {
            e.sender = w->hot_;
            w->hot_->DoEvent(e);
        }
        return TRUE;
    });
}

gboolean WindowImplBase::leave_cb(GtkWidget*, GdkEventCrossing* ev, gpointer self) {
    return GuardCallback("WindowImplBase::leave_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        // Crossing into a native child is not leaving the window.
        if (ev->detail == GDK_NOTIFY_INFERIOR) return FALSE;
        if (!w->capture_) w->SetHot(nullptr, {static_cast<int>(ev->x), static_cast<int>(ev->y)});
        return FALSE;
    });
}

gboolean WindowImplBase::surface_enter_cb(GtkWidget*, GdkEventCrossing*, gpointer) { return FALSE; }

gboolean WindowImplBase::scroll_cb(GtkWidget*, GdkEventScroll* ev, gpointer self) {
    return GuardCallback("WindowImplBase::scroll_cb", TRUE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        int direction = -1;
        if (ev->direction == GDK_SCROLL_UP)
            direction = 0;
        else if (ev->direction == GDK_SCROLL_DOWN)
            direction = 1;
        else if (ev->direction == GDK_SCROLL_SMOOTH)
            direction = ev->delta_y > 0 ? 1 : ev->delta_y < 0 ? 0 : -1;
        if (direction < 0) return TRUE;
        const Point pt{static_cast<int>(ev->x), static_cast<int>(ev->y)};
        Control* target = w->FindControl(pt);
        if (!target) return TRUE;
        UIEvent e;
        e.type = UIEventType::ScrollWheel;
        e.sender = target;
        e.pt = pt;
        e.wheel = direction;
        e.modifiers = Modifiers(ev->state);
        target->DoEvent(e);
        return TRUE;
    });
}

gboolean WindowImplBase::key_press_cb(GtkWidget*, GdkEventKey* ev, gpointer self) {
    return GuardCallback("WindowImplBase::key_press_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (w->PreTranslateKey(ev)) return TRUE;
        if (!w->window_ || !w->root_) return TRUE;
        GtkWidget* focusWidget = gtk_window_get_focus(w->window_);
        const bool nativeFocus = focusWidget && focusWidget != w->surface_;
        if (nativeFocus) return FALSE;  // the native widget (an edit) handles its keys
        switch (ev->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            case GDK_KEY_ISO_Enter:
                w->SendNotify(w->focus_ ? w->focus_ : w->root_.get(), NotifyType::kReturn);
                return TRUE;
            case GDK_KEY_Tab:
            case GDK_KEY_ISO_Left_Tab:
                w->FocusNext(!(ev->state & GDK_SHIFT_MASK) && ev->keyval != GDK_KEY_ISO_Left_Tab);
                return TRUE;
            default:
                break;
        }
        if (w->focus_) {
            UIEvent e;
            e.type = UIEventType::KeyDown;
            e.sender = w->focus_;
            e.key = ev->keyval;
            e.modifiers = Modifiers(ev->state);
            w->focus_->DoEvent(e);
            return TRUE;
        }
        return FALSE;
    });
}

gboolean WindowImplBase::delete_cb(GtkWidget*, GdkEvent*, gpointer self) {
    return GuardCallback("WindowImplBase::delete_cb", TRUE, [&]() -> gboolean {
        static_cast<WindowImplBase*>(self)->RequestClose();
        return TRUE;  // the window goes (if at all) through Close
    });
}

gboolean WindowImplBase::state_cb(GtkWidget*, GdkEventWindowState* ev, gpointer self) {
    return GuardCallback("WindowImplBase::state_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        const bool zoomed = (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        if (zoomed != w->zoomed_) {
            w->zoomed_ = zoomed;
            w->UpdateShape();
            w->OnZoomChanged(zoomed);
        }
        return FALSE;
    });
}

gboolean WindowImplBase::focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
    return GuardCallback("WindowImplBase::focus_out_cb", FALSE, [&]() -> gboolean {
        static_cast<WindowImplBase*>(self)->OnKillFocus();
        return FALSE;
    });
}

gboolean WindowImplBase::configure_cb(GtkWidget*, GdkEventConfigure*, gpointer self) {
    return GuardCallback("WindowImplBase::configure_cb", FALSE, [&]() -> gboolean {
        static_cast<WindowImplBase*>(self)->UpdateShape();
        return FALSE;
    });
}

gboolean WindowImplBase::query_tooltip_cb(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tip,
                                          gpointer self) {
    return GuardCallback("WindowImplBase::query_tooltip_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        for (Control* c = w->FindControl(Point{x, y}); c; c = c->GetParent()) {
            if (c->GetToolTip().empty()) continue;
            gtk_tooltip_set_text(tip, c->GetToolTip().c_str());
            const Rect& r = c->GetPos();
            GdkRectangle area{r.left, r.top, r.Width(), r.Height()};
            gtk_tooltip_set_tip_area(tip, &area);
            return TRUE;
        }
        return FALSE;
    });
}

gboolean WindowImplBase::draw_cb(GtkWidget*, cairo_t* cr, gpointer self) {
    return GuardCallback("WindowImplBase::draw_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (!w->root_) return FALSE;
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        const Rect clip{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 + 0.999),
                        static_cast<int>(y2 + 0.999)};
        w->root_->DoPaint(cr, clip);
        return FALSE;  // the native children are drawn next
    });
}

gboolean WindowImplBase::draw_after_cb(GtkWidget*, cairo_t* cr, gpointer self) {
    return GuardCallback("WindowImplBase::draw_after_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (w->root_) w->root_->DoPostPaint(cr);
        return FALSE;
    });
}

}  // namespace Lumoba::UI
