// WindowImplBase's control tree services: finding controls, repaint and
// layout requests, native children, forgetting controls that go or hide,
// control timers, and sending notifications to subscribers and the window.
#include <algorithm>

#include "ui/container.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {
namespace {

// Depth-first search that checks a control before its children and children in index order, so
// when names repeat the first match in that order wins. Only Container nodes are descended into,
// and a null start yields nullptr.
Control* FindByName(Control* c, std::string_view name) {
    if (!c) return nullptr;
    if (c->GetName() == name) return c;
    if (auto* box = dynamic_cast<Container*>(c))
        for (int i = 0; i < box->GetCount(); ++i)
            if (Control* hit = FindByName(box->GetItemAt(i), name)) return hit;
    return nullptr;
}

// True when `ancestor` is `c` itself or any control up its parent chain; the walk stops at the
// first null parent.
bool IsInside(const Control* c, const Control* ancestor) {
    for (const Control* p = c; p; p = p->GetParent())
        if (p == ancestor) return true;
    return false;
}

}  // namespace

// Searches the whole tree from the root; with no root (before Create or after TearDown) the result
// is nullptr.
Control* WindowImplBase::FindControl(std::string_view name) const {
    return FindByName(root_.get(), name);
}

Control* WindowImplBase::FindControl(Point pt) const {
    return root_ ? root_->FindControlAt(pt) : nullptr;
}

Control* WindowImplBase::FindSubControl(Control* parent, std::string_view name) {
    return FindByName(parent, name);
}

// Ignored while a layout pass runs (inLayout_), and when there is no surface, either before Create
// or after TearDown.
void WindowImplBase::Invalidate(const Rect& r) {
    if (surface_ && !inLayout_)
        gtk_widget_queue_draw_area(surface_, r.left, r.top, r.Width(), r.Height());
}

// Queues a new allocation of the surface, which reaches the layout through the allocate callback
// given to WindowSurfaceNew; skipped during layout and without a surface.
void WindowImplBase::NeedUpdate() {
    if (surface_ && !inLayout_) gtk_widget_queue_allocate(surface_);
}

void WindowImplBase::AttachNative(Control* control, GtkWidget* widget) {
    if (!surface_) return;
    // The widget is put at (0,0) only when it is not already a child of the surface; NeedUpdate
    // then queues a reallocation.
    if (gtk_widget_get_parent(widget) != surface_) gtk_fixed_put(GTK_FIXED(surface_), widget, 0, 0);
    // Keeps natives_ free of duplicates, so attaching the same control twice lists it once.
    if (std::find(natives_.begin(), natives_.end(), control) == natives_.end())
        natives_.push_back(control);
    NeedUpdate();
}

void WindowImplBase::DetachNative(Control* control, GtkWidget* widget) {
    // The control leaves natives_ even when the widget is no longer a child of the surface; the
    // widget is removed only while it still is one.
    natives_.erase(std::remove(natives_.begin(), natives_.end(), control), natives_.end());
    if (surface_ && gtk_widget_get_parent(widget) == surface_)
        gtk_container_remove(GTK_CONTAINER(surface_), widget);
}

void WindowImplBase::PlaceNative(Control*) { NeedUpdate(); }

// Clears every raw pointer the window holds to a control that is being destroyed (hover, capture,
// focus), kills its timers and drops it from natives_, so none of these names freed memory.
void WindowImplBase::ControlGone(Control* control) {
    if (hot_ == control) hot_ = nullptr;
    if (capture_ == control) capture_ = nullptr;
    if (focus_ == control) focus_ = nullptr;
    KillTimers(control);
    natives_.erase(std::remove(natives_.begin(), natives_.end(), control), natives_.end());
}

// Unlike ControlGone, this also matches descendants through IsInside, since hiding a container
// hides its subtree; the focus goes through SetFocus(nullptr) rather than a plain assignment.
void WindowImplBase::ControlHidden(Control* control) {
    if (hot_ && IsInside(hot_, control)) hot_ = nullptr;
    if (capture_ && IsInside(capture_, control)) capture_ = nullptr;
    if (focus_ && IsInside(focus_, control)) SetFocus(nullptr);
}

int WindowImplBase::OnNotify(std::string type, std::string name, NotifyHandler handler) {
    // Ids start at 1 and only increase.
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
    // The pointer position is filled in only while the surface is realized; otherwise n.pt keeps
    // its default.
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
    // A subscription with an empty name matches any sender, including a null one; a named one
    // needs a non-null sender with exactly that name.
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
    // The window's own Notify always runs last, after every matched handler.
    Notify(n);
}

bool WindowImplBase::SetTimer(Control* control, std::uint64_t id, unsigned ms) {
    // Fails without a control or before the GTK window exists; true means the timer was handed to
    // ControlTimers.
    if (!control || !window_) return false;
    timers_.Set(control, id, ms);
    return true;
}

void WindowImplBase::KillTimer(Control* control, std::uint64_t id) { timers_.Kill(control, id); }

void WindowImplBase::KillTimers(Control* control) { timers_.KillAll(control); }

}  // namespace Lumoba::UI
