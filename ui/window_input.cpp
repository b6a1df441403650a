// WindowImplBase's input routing: pointer buttons, motion, wheel and keys
// turned into control events, the hot and captured control, the cursor,
// dragging and sizing the window from its caption and size box, tooltips, and
// the keyboard focus among controls.
#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "ui/callback_guard.h"
#include "ui/container.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {
namespace {

// Keeps only the bits of the default accelerator mask, such as Shift and Control, and drops
// pointer-button and other state bits from the event.
unsigned Modifiers(guint state) { return state & gtk_accelerator_get_default_mod_mask(); }

// An event for `sender` at `pt`, with the keyboard modifiers of `state`.
UIEvent MakeEvent(UIEventType type, Control* sender, Point pt = {}, guint state = 0) {
    UIEvent e;
    e.type = type;
    e.sender = sender;
    e.pt = pt;
    // pt and state default to zero, so focus events carry the origin and no modifiers.
    e.modifiers = Modifiers(state);
    return e;
}

}  // namespace

// The old focus gets a KillFocus event and a kKillFocus notify before the new one gets SetFocus
// and kSetFocus. nullptr clears the focus, and grabNative then hands the GTK focus back to the
// surface.
void WindowImplBase::SetFocus(Control* control, bool grabNative) {
    if (control == focus_) return;
    // A hidden or disabled control is refused and the focus stays where it was; nullptr is always
    // accepted.
    if (control && (!control->IsVisible() || !control->IsEnabled())) return;
    Control* old = focus_;
    // focus_ changes before the KillFocus handlers run, so a nested SetFocus call with the same
    // control returns at the first check.
    focus_ = control;
    if (old) {
        UIEvent e = MakeEvent(UIEventType::KillFocus, old);
        old->DoEvent(e);
        SendNotify(old, NotifyType::kKillFocus);
    }
    // The nested call has already delivered its own events, so no SetFocus event goes to this
    // control.
    if (focus_ != control) return;  // a handler moved the focus meanwhile
    if (control) {
        // A control drawn on the surface takes the GTK focus away from any native child, such as
        // an edit. A control with its own native widget leaves the GTK focus untouched here.
        if (!control->GetNativeWidget() && surface_) gtk_widget_grab_focus(surface_);
        UIEvent e = MakeEvent(UIEventType::SetFocus, control);
        control->DoEvent(e);
        SendNotify(control, NotifyType::kSetFocus);
    } else if (surface_ && grabNative) {
        // With grabNative false, clearing the focus leaves the GTK focus where it is.
        gtk_widget_grab_focus(surface_);
    }
}

// Depth-first, parent before children, which gives the Tab order. A hidden control hides its whole
// subtree.
void WindowImplBase::CollectFocusable(Control* c, std::vector<Control*>& out) const {
    if (!c || !c->IsVisible()) return;
    if (c->IsFocusable()) out.push_back(c);
    if (auto* box = dynamic_cast<Container*>(c))
        for (int i = 0; i < box->GetCount(); ++i) CollectFocusable(box->GetItemAt(i), out);
}

// With four focusable controls and the focus on index 3, forward wraps to 0 and backward goes to
// 2. When focus_ is not in the list, forward starts at the first control and backward at the last.
void WindowImplBase::FocusNext(bool forward) {
    std::vector<Control*> all;
    CollectFocusable(root_.get(), all);
    if (all.empty()) return;
    auto it = std::find(all.begin(), all.end(), focus_);
    std::size_t index = 0;
    if (it != all.end()) {
        const std::size_t at = static_cast<std::size_t>(it - all.begin());
        // all.size() is added before subtracting so the unsigned index never goes below zero: at 0
        // of 4 this gives (0+4-1)%4 = 3.
        index = forward ? (at + 1) % all.size() : (at + all.size() - 1) % all.size();
    } else if (!forward) {
        index = all.size() - 1;
    }
    SetFocus(all[index]);
}

// The old hot control gets MouseLeave and then c gets MouseEnter. hot_ is set first, so the leave
// handler already sees the new value.
void WindowImplBase::SetHot(Control* c, Point pt) {
    if (c == hot_) return;
    Control* old = hot_;
    hot_ = c;
    if (old) {
        UIEvent e = MakeEvent(UIEventType::MouseLeave, old, pt);
        old->DoEvent(e);
    }
    // A MouseLeave handler may call SetHot itself, and then c no longer gets an enter event.
    if (c && hot_ == c) {
        UIEvent e = MakeEvent(UIEventType::MouseEnter, c, pt);
        c->DoEvent(e);
    }
}

// Near the edges the pointer shows a resize arrow. Elsewhere it shows the name the control returns
// in a SetCursor event, or GDK's default when neither gives one.
void WindowImplBase::UpdateCursor(Control* c, Point pt) {
    if (!surface_ || !gtk_widget_get_realized(surface_)) return;
    const char* name = nullptr;
    const int w = gtk_widget_get_allocated_width(surface_);
    const int h = gtk_widget_get_allocated_height(surface_);
    // There are no resize arrows while maximised, where HandleFrameButton starts no resize, or
    // while a control holds the capture.
    if (!zoomed_ && !capture_) {
        // Each band is as deep as its sizeBox_ side: with left 4, x 0..3 is the left edge, and
        // with width 800 and right 4, x 796..799 is the right edge.
        const bool l = pt.x < sizeBox_.left, r = pt.x >= w - sizeBox_.right;
        const bool t = pt.y < sizeBox_.top, b = pt.y >= h - sizeBox_.bottom;
        // Corners are tested first so that a point in two bands gets a diagonal arrow.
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
        UIEvent e = MakeEvent(UIEventType::SetCursor, c, pt);
        c->DoEvent(e);
        // The cursor name is read back from the event after the control's handler has run.
        name = e.cursor;
    }
    GdkWindow* gw = gtk_widget_get_window(surface_);
    g_autoptr(GdkCursor) cursor =
        name ? gdk_cursor_new_from_name(gdk_window_get_display(gw), name) : nullptr;
    // A null cursor makes the GDK window use its parent's cursor. g_autoptr releases this
    // reference once it has been set.
    gdk_window_set_cursor(gw, cursor);
}

// A left press on the frame becomes a window-manager drag: a resize in the size-box band, or a
// move in the caption. A double click in the caption toggles maximised. true means the press is
// consumed and no control event follows.
bool WindowImplBase::HandleFrameButton(GdkEventButton* ev, Control* target) {
    // An embedded area is moved and sized by its parent only.
    if (ev->button != 1 || !window_ || embeddedIn_) return false;
    const int w = gtk_widget_get_allocated_width(surface_);
    const int h = gtk_widget_get_allocated_height(surface_);
    const int x = static_cast<int>(ev->x), y = static_cast<int>(ev->y);
    // Only a single press can start a resize; the second press of a double click falls through to
    // the caption test.
    if (!zoomed_ && ev->type == GDK_BUTTON_PRESS) {
        const bool l = x < sizeBox_.left, r = x >= w - sizeBox_.right;
        const bool t = y < sizeBox_.top, b = y >= h - sizeBox_.bottom;
        if (l || r || t || b) {
            // Top and bottom are tested first and left/right inside them, so t with l gives
            // NORTH_WEST. Without t or b, l or r must hold, so the last choice is WEST or EAST.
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
    // An empty caption (bottom not below top) disables moving. caption_.right is an inset from the
    // right edge, while top and bottom are absolute y values.
    const bool inCaption = caption_.bottom > caption_.top && x >= caption_.left &&
                           x < w - caption_.right && y >= caption_.top && y < caption_.bottom;
    // A control under the pointer that does not report IsCaption gets the press as a normal
    // control event.
    if (!inCaption || (target && !target->IsCaption())) return false;
    if (ev->type == GDK_2BUTTON_PRESS) {
        // When sizeBox_ is an empty Rect, the double click is consumed without changing the window
        // state.
        if (sizeBox_ != Rect{}) zoomed_ ? Restore() : Maximize();
        return true;
    }
    gtk_window_begin_move_drag(window_, 1, static_cast<int>(ev->x_root),
                               static_cast<int>(ev->y_root), ev->time);
    return true;
}

// A left press passes through frame handling and then becomes either DblClick or focus, capture
// and ButtonDown. A single right press sends RightButtonDown, ContextMenu and then a kMenu notify.
// Other buttons are ignored, and every path returns TRUE.
gboolean WindowImplBase::button_press_cb(GtkWidget*, GdkEventButton* ev, gpointer self) {
    return GuardCallback("WindowImplBase::button_press_cb", TRUE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        // Triple clicks are dropped; GTK delivers them after a second press that has already been
        // handled.
        if (!w->root_ || ev->type == GDK_3BUTTON_PRESS) return TRUE;
        const Point pt{static_cast<int>(ev->x), static_cast<int>(ev->y)};
        Control* target = w->FindControl(pt);
        // The frame is checked before the control under the pointer. A non-caption control inside
        // the caption is the exception.
        if (w->HandleFrameButton(ev, target)) return TRUE;
        if (!target) return TRUE;
        UIEvent e = MakeEvent(UIEventType::ButtonDown, target, pt, ev->state);
        if (ev->button == 1) {
            // GTK sends two plain presses before a double-click event, so focus and capture were
            // already handled and only DblClick is sent.
            if (ev->type == GDK_2BUTTON_PRESS) {
                e.type = UIEventType::DblClick;
                target->DoEvent(e);
                return TRUE;
            }
            // A click on a non-focusable control keeps the focus on a drawn control, but takes it
            // from a native child so its keys stop going there.
            if (target->IsFocusable())
                w->SetFocus(target);
            else if (w->focus_ && w->focus_->GetNativeWidget())
                w->SetFocus(nullptr);
            // Focus handlers may clear root_ or rebuild the tree, so the target is looked up again
            // rather than reused.
            if (!w->root_) return TRUE;
            target = w->FindControl(pt);  // focus handlers may have changed the tree
            if (!target) return TRUE;
            // Until the left button is released, every motion event and the release go to this
            // control, even outside its rectangle.
            w->capture_ = target;
            e.sender = target;
            e.type = UIEventType::ButtonDown;
            target->DoEvent(e);
        } else if (ev->button == 3 && ev->type == GDK_BUTTON_PRESS) {
            e.type = UIEventType::RightButtonDown;
            target->DoEvent(e);
            // Each handler may change the tree, so the control is looked up again. kMenu is sent
            // only if the same control is still at pt.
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

// Only left releases with a capture are delivered. capture_ is cleared before ButtonUp, so the
// handler sees no capture.
gboolean WindowImplBase::button_release_cb(GtkWidget*, GdkEventButton* ev, gpointer self) {
    return GuardCallback("WindowImplBase::button_release_cb", TRUE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (ev->button != 1 || !w->capture_) return TRUE;
        Control* target = w->capture_;
        w->capture_ = nullptr;
        UIEvent e = MakeEvent(UIEventType::ButtonUp, target,
                              {static_cast<int>(ev->x), static_cast<int>(ev->y)}, ev->state);
        target->DoEvent(e);
        return TRUE;
    });
}

// While a control holds the capture it gets every move and the hot control is frozen. Otherwise
// the control under the pointer becomes hot, the cursor follows it and it gets MouseMove.
gboolean WindowImplBase::motion_cb(GtkWidget*, GdkEventMotion* ev, gpointer self) {
    return GuardCallback("WindowImplBase::motion_cb", TRUE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (!w->root_) return TRUE;
        const Point pt{static_cast<int>(ev->x), static_cast<int>(ev->y)};
        UIEvent e = MakeEvent(UIEventType::MouseMove, nullptr, pt, ev->state);
        if (w->capture_) {
            e.sender = w->capture_;
            w->capture_->DoEvent(e);
            // The MouseMove handler may release the capture, and then the cursor is left
            // unchanged.
            if (w->capture_) w->UpdateCursor(w->capture_, pt);
            return TRUE;
        }
        Control* target = w->FindControl(pt);
        w->SetHot(target, pt);
        // hot_ is used rather than target because enter and leave handlers in SetHot may have
        // changed it.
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
        // During a capture the hot control is kept until the release. FALSE lets GTK pass the
        // event on.
        if (!w->capture_) w->SetHot(nullptr, {static_cast<int>(ev->x), static_cast<int>(ev->y)});
        return FALSE;
    });
}

// Does nothing; the next motion event sets the hot control.
gboolean WindowImplBase::surface_enter_cb(GtkWidget*, GdkEventCrossing*, gpointer) { return FALSE; }

gboolean WindowImplBase::scroll_cb(GtkWidget*, GdkEventScroll* ev, gpointer self) {
    return GuardCallback("WindowImplBase::scroll_cb", TRUE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        // 0 means up and 1 means down; a smooth delta_y of -1.5 gives 0. Horizontal scrolls and
        // smooth events with no vertical delta stay -1 and are dropped.
        int direction = -1;
        if (ev->direction == GDK_SCROLL_UP)
            direction = 0;
        else if (ev->direction == GDK_SCROLL_DOWN)
            direction = 1;
        else if (ev->direction == GDK_SCROLL_SMOOTH)
            direction = ev->delta_y > 0 ? 1 : ev->delta_y < 0 ? 0 : -1;
        if (direction < 0) return TRUE;
        const Point pt{static_cast<int>(ev->x), static_cast<int>(ev->y)};
        // The wheel goes to the control under the pointer, not to the focused one, and ignores any
        // capture.
        Control* target = w->FindControl(pt);
        if (!target) return TRUE;
        UIEvent e = MakeEvent(UIEventType::ScrollWheel, target, pt, ev->state);
        e.wheel = direction;
        target->DoEvent(e);
        return TRUE;
    });
}

// PreTranslateKey runs first, then a native focus child keeps its keys, then Enter and Tab are
// handled, and other keys go to focus_ as KeyDown. FALSE when nothing has focus lets GTK's default
// key handling run.
gboolean WindowImplBase::key_press_cb(GtkWidget*, GdkEventKey* ev, gpointer self) {
    return GuardCallback("WindowImplBase::key_press_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        if (w->PreTranslateKey(ev)) return TRUE;
        if (!w->window_ || !w->root_) return TRUE;
        GtkWidget* focusWidget = gtk_window_get_focus(w->window_);
        // The surface itself holding the GTK focus means the drawn controls handle the keys.
        const bool nativeFocus = focusWidget && focusWidget != w->surface_;
        if (nativeFocus) return FALSE;  // the native widget (an edit) handles its keys
        switch (ev->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            case GDK_KEY_ISO_Enter:
                // With no focused control, Enter is reported on the root, so the window still sees
                // it.
                w->SendNotify(w->focus_ ? w->focus_ : w->root_.get(), NotifyType::kReturn);
                return TRUE;
            case GDK_KEY_Tab:
            case GDK_KEY_ISO_Left_Tab:
                // Either the Shift bit or ISO_Left_Tab moves backward, so Shift+Tab calls
                // FocusNext(false).
                w->FocusNext(!(ev->state & GDK_SHIFT_MASK) && ev->keyval != GDK_KEY_ISO_Left_Tab);
                return TRUE;
            default:
                break;
        }
        if (w->focus_) {
            UIEvent e = MakeEvent(UIEventType::KeyDown, w->focus_, {}, ev->state);
            e.key = ev->keyval;
            w->focus_->DoEvent(e);
            return TRUE;
        }
        return FALSE;
    });
}

gboolean WindowImplBase::query_tooltip_cb(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tip,
                                          gpointer self) {
    return GuardCallback("WindowImplBase::query_tooltip_cb", FALSE, [&]() -> gboolean {
        auto* w = static_cast<WindowImplBase*>(self);
        // Walks from the control under (x, y) up through its parents and shows the first non-empty
        // tooltip. FALSE shows none when no control in the chain has one.
        for (Control* c = w->FindControl(Point{x, y}); c; c = c->GetParent()) {
            if (c->GetToolTip().empty()) continue;
            gtk_tooltip_set_text(tip, c->GetToolTip().c_str());
            const Rect& r = c->GetPos();
            GdkRectangle area{r.left, r.top, r.Width(), r.Height()};
            // The tip area is the owning control's rectangle, so GTK asks again once the pointer
            // leaves it.
            gtk_tooltip_set_tip_area(tip, &area);
            return TRUE;
        }
        return FALSE;
    });
}

}  // namespace Lumoba::UI
