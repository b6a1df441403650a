/*
 * Implements the base control: its setters store a value and then either repaint the control's own
 * rectangle through Invalidate or ask the window for a new layout through NeedParentUpdate, and
 * both do nothing until SetManager has given the control a window. The window is also told when
 * the control goes, is hidden, or gains or loses a hosted GTK widget, whose visibility follows the
 * control and all its parents. SetAttribute maps case-insensitive layout attribute names onto
 * those setters, and SetAttributeList runs it for each parsed pair. DoPaint draws background
 * colour, background image, status image, text and border in that order.
 */
#include "ui/control.h"

#include "ui/attribute_list.h"
#include "ui/attribute_value.h"
#include "ui/container.h"
#include "ui/image_painter.h"
#include "ui/shown_text.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

Control::Control() = default;

// Without a window nothing was registered, so nothing is undone; otherwise a hosted widget is
// detached first and then the window is told the control is gone.
Control::~Control() {
    if (manager_) {
        if (native_) manager_->DetachNative(this, native_);
        manager_->ControlGone(this);
    }
}

void* Control::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Control") || EqualsNoCase(name, GetClass())) return this;
    return nullptr;
}

void Control::SetText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    Invalidate();
}

void Control::SetToolTip(std::string tip) { tooltip_ = CutShownText(std::move(tip)); }

void Control::SetManager(WindowImplBase* manager, Container* parent) {
    // The parent is updated even when the window stays the same, so moving a control between
    // containers of one window only changes parent_.
    parent_ = parent;
    if (manager_ == manager) return;
    if (manager_ && native_) manager_->DetachNative(this, native_);
    if (manager_) manager_->ControlGone(this);
    manager_ = manager;
    // On joining a new window, a hosted widget is attached there and shown or hidden by the
    // visibility of the control and its parents.
    if (manager_ && native_) {
        manager_->AttachNative(this, native_);
        UpdateNativeVisibility();
    }
}

void Control::SetPos(const Rect& rect) {
    // Invalidating before and after the assignment repaints both the old and the new rectangle, so
    // a moved control leaves no trace; when the rectangle is unchanged, only the second repaint
    // happens.
    if (rect_ != rect) Invalidate();
    rect_ = rect;
    Invalidate();
    // The window is asked to move a hosted widget so that it follows the new rectangle.
    if (native_ && manager_) manager_->PlaceNative(this);
}

void Control::SetFixedWidth(int cx) {
    // Negative sizes are ignored, and an unchanged one requests no layout; 0 is accepted and means
    // the control stretches.
    if (cx < 0 || cx == fixedWidth_) return;
    fixedWidth_ = cx;
    NeedParentUpdate();
}
void Control::SetFixedHeight(int cy) {
    if (cy < 0 || cy == fixedHeight_) return;
    fixedHeight_ = cy;
    NeedParentUpdate();
}
// Unlike the fixed sizes, these limits request a layout even when the value does not change;
// negative values are ignored.
void Control::SetMinWidth(int v) {
    if (v < 0) return;
    minWidth_ = v;
    NeedParentUpdate();
}
void Control::SetMaxWidth(int v) {
    if (v < 0) return;
    maxWidth_ = v;
    NeedParentUpdate();
}
void Control::SetMinHeight(int v) {
    if (v < 0) return;
    minHeight_ = v;
    NeedParentUpdate();
}
void Control::SetMaxHeight(int v) {
    if (v < 0) return;
    maxHeight_ = v;
    NeedParentUpdate();
}
void Control::SetPadding(const Rect& r) {
    padding_ = r;
    NeedParentUpdate();
}
void Control::SetFloat(bool f) {
    float_ = f;
    NeedParentUpdate();
}
void Control::SetFloatPos(const Rect& r) {
    floatPos_ = r;
    NeedParentUpdate();
}

// The base estimate ignores the available size and returns the fixed size, so with no width or
// height set it is 0 by 0, which means stretch.
Size Control::EstimateSize(Size) const { return {fixedWidth_, fixedHeight_}; }

void Control::SetVisible(bool visible) {
    if (visible_ == visible) return;
    // IsVisible needs both visible_ and internVisible_, so ControlHidden is sent only when the
    // control really stops being visible: clearing visible_ while internVisible_ is already false
    // sends nothing.
    const bool was = IsVisible();
    visible_ = visible;
    if (was && !IsVisible() && manager_) manager_->ControlHidden(this);
    UpdateNativeVisibility();
    // Own visibility takes part in layout, so a new layout is requested; SetInternVisible below
    // does not request one.
    NeedParentUpdate();
}

void Control::SetInternVisible(bool visible) {
    if (internVisible_ == visible) return;
    const bool was = IsVisible();
    internVisible_ = visible;
    if (was && !IsVisible() && manager_) manager_->ControlHidden(this);
    UpdateNativeVisibility();
}

void Control::UpdateNativeVisibility() {
    if (!native_) return;
    bool shown = IsVisible();
    // The widget is shown only when this control and every ancestor are visible; the loop stops at
    // the first hidden one or at the root.
    for (Control* p = parent_; p && shown; p = p->GetParent()) shown = p->IsVisible();
    gtk_widget_set_visible(native_, shown);
}

void Control::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A hosted widget is made insensitive or sensitive along with the control.
    if (native_) gtk_widget_set_sensitive(native_, enabled);
    Invalidate();
}

bool Control::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

void Control::SetFocus() {
    if (manager_) manager_->SetFocus(this);
}

void Control::SetBkColor(std::uint32_t argb) {
    bkColor_ = argb;
    Invalidate();
}

// On a parse error, the warning names the control and the previous image is kept.
bool Control::SetBkImage(std::string_view spec) {
    std::string error;
    auto parsed = ParseImageRef(spec, &error);
    if (!parsed) {
        g_warning("control '%s': %s", name_.c_str(), error.c_str());
        return false;
    }
    bkImage_ = std::move(*parsed);
    Invalidate();
    return true;
}

void Control::SetBkImageFile(std::string file) {
    // The reference is reset first, so nothing but the file remains from an earlier image
    // reference.
    bkImage_ = ImageRef{};
    bkImage_.file = std::move(file);
    Invalidate();
}

void Control::SetBorderColor(std::uint32_t argb) {
    borderColor_ = argb;
    Invalidate();
}
void Control::SetBorderSize(int px) {
    // Negative border sizes become 0, which PaintBorder treats as no border.
    borderSize_ = std::max(0, px);
    Invalidate();
}
void Control::SetBorderRound(Size round) {
    borderRound_ = round;
    Invalidate();
}
void Control::SetFont(int id) {
    font_ = id;
    Invalidate();
}
void Control::SetTextColor(std::uint32_t argb) {
    textColor_ = argb;
    Invalidate();
}

// A widget that replaces another is detached first; with no window, the pointer is only stored,
// and attaching waits until SetManager.
void Control::SetNativeWidget(GtkWidget* widget) {
    if (native_ == widget) return;
    if (native_ && manager_) manager_->DetachNative(this, native_);
    native_ = widget;
    if (native_ && manager_) {
        manager_->AttachNative(this, native_);
        // A newly attached widget takes the current enabled state and visibility, since the
        // earlier setter calls only reached the previous widget.
        gtk_widget_set_sensitive(native_, enabled_);
        UpdateNativeVisibility();
    }
}

AttributeStatus Control::SetAttribute(std::string_view name, std::string_view value) {
    auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };
    // Integer attributes reject values below 0 as Invalid, so width, tag or bordersize cannot be
    // negative; font is parsed separately so that a negative id such as the default -1 can be set.
    auto setInt = [&](auto setter) {
        const auto v = ParseInt(value);
        if (!v || *v < 0) return AttributeStatus::Invalid;
        setter(*v);
        return AttributeStatus::Applied;
    };
    auto setBool = [&](auto setter) {
        const auto v = ParseBool(value);
        if (!v) return AttributeStatus::Invalid;
        setter(*v);
        return AttributeStatus::Applied;
    };
    auto setRect = [&](auto setter) {
        const auto v = ParseRect(value);
        if (!v) return AttributeStatus::Invalid;
        setter(*v);
        return AttributeStatus::Applied;
    };
    auto setColour = [&](auto setter) {
        const auto v = ParseColour(value);
        if (!v) return AttributeStatus::Invalid;
        setter(*v);
        return AttributeStatus::Applied;
    };
    // These four take the value as written, so they always report Applied.
    if (is("name")) {
        name_ = std::string(value);
        return AttributeStatus::Applied;
    }
    if (is("text")) {
        SetText(std::string(value));
        return AttributeStatus::Applied;
    }
    if (is("tooltip")) {
        SetToolTip(std::string(value));
        return AttributeStatus::Applied;
    }
    if (is("userdata")) {
        SetUserData(std::string(value));
        return AttributeStatus::Applied;
    }
    if (is("tag")) return setInt([&](int v) { SetTag(static_cast<std::uintptr_t>(v)); });
    if (is("width")) return setInt([&](int v) { SetFixedWidth(v); });
    if (is("height")) return setInt([&](int v) { SetFixedHeight(v); });
    if (is("minwidth")) return setInt([&](int v) { SetMinWidth(v); });
    if (is("maxwidth")) return setInt([&](int v) { SetMaxWidth(v); });
    if (is("minheight")) return setInt([&](int v) { SetMinHeight(v); });
    if (is("maxheight")) return setInt([&](int v) { SetMaxHeight(v); });
    if (is("padding")) return setRect([&](const Rect& r) { SetPadding(r); });
    if (is("float")) return setBool([&](bool v) { SetFloat(v); });
    if (is("pos")) {
        return setRect([&](const Rect& r) {
            SetFloatPos(r);
            // A pos with a size implies it where width/height are not given.
            if (fixedWidth_ == 0 && r.right > r.left) fixedWidth_ = r.right - r.left;
            if (fixedHeight_ == 0 && r.bottom > r.top) fixedHeight_ = r.bottom - r.top;
        });
    }
    if (is("visible")) return setBool([&](bool v) { SetVisible(v); });
    if (is("enabled")) return setBool([&](bool v) { SetEnabled(v); });
    if (is("mouse")) return setBool([&](bool v) { SetMouseEnabled(v); });
    if (is("keyboard")) return setBool([&](bool v) { SetKeyboardEnabled(v); });
    // A caption attribute makes IsCaption explicit in either direction, overriding the class
    // default.
    if (is("caption")) return setBool([&](bool v) { SetCaption(v); });
    if (is("bkcolor")) return setColour([&](std::uint32_t c) { SetBkColor(c); });
    if (is("bordercolor")) return setColour([&](std::uint32_t c) { SetBorderColor(c); });
    if (is("bordersize")) return setInt([&](int v) { SetBorderSize(v); });
    if (is("borderround")) {
        const auto s = ParseSize(value);
        if (!s) return AttributeStatus::Invalid;
        SetBorderRound(*s);
        return AttributeStatus::Applied;
    }
    if (is("textcolor")) return setColour([&](std::uint32_t c) { SetTextColor(c); });
    if (is("font")) {
        const auto v = ParseInt(value);
        if (!v) return AttributeStatus::Invalid;
        SetFont(*v);
        return AttributeStatus::Applied;
    }
    if (is("bkimage"))
        return SetBkImage(value) ? AttributeStatus::Applied : AttributeStatus::Invalid;
    // Unknown means no name matched, which SetAttributeList logs as unknown rather than invalid.
    return AttributeStatus::Unknown;
}

// A list that fails to parse applies nothing; otherwise each pair is applied in order, and a
// failed one does not stop the rest.
bool Control::SetAttributeList(std::string_view list) {
    std::string error;
    const auto parsed = ParseAttributeList(list, &error);
    if (!parsed) {
        g_warning("control '%s': malformed attribute list: %s", name_.c_str(), error.c_str());
        return false;
    }
    bool all = true;
    for (const auto& [key, value] : *parsed) {
        const AttributeStatus status = SetAttribute(key, value);
        if (status != AttributeStatus::Applied) {
            g_warning("control '%s': %s attribute %s=\"%s\" ignored", name_.c_str(),
                      status == AttributeStatus::Unknown ? "unknown" : "invalid", key.c_str(),
                      value.c_str());
            all = false;
        }
    }
    return all;
}

void Control::DoEvent(UIEvent& event) {
    // Mouse events on a mouse-disabled control go to its parent instead, so the control is
    // transparent to the mouse; without a parent, the event is handled here.
    if (IsMouseEvent(event.type) && !mouseEnabled_ && parent_) {
        static_cast<Control*>(parent_)->DoEvent(event);
        return;
    }
    // An unhandled wheel scrolls the nearest scrolling parent.
    if (event.type == UIEventType::ScrollWheel && parent_) {
        static_cast<Control*>(parent_)->DoEvent(event);
        return;
    }
    // Focus changes repaint the control so that a focused look can change; a timer event becomes a
    // kTimer notification carrying its id.
    if (event.type == UIEventType::SetFocus || event.type == UIEventType::KillFocus) Invalidate();
    if (event.type == UIEventType::Timer) Notify(NotifyType::kTimer, event.timerId);
}

void Control::DoPaint(cairo_t* cr, const Rect& clip) {
    // Controls outside the clip are skipped; the border is drawn last so that it lies over the
    // background, images and text.
    if (rect_.Intersect(clip).IsEmpty()) return;
    PaintBkColor(cr);
    PaintBkImage(cr);
    PaintStatusImage(cr);
    PaintText(cr);
    PaintBorder(cr);
}

void Control::PaintBkColor(cairo_t* cr) { FillBackground(cr, bkColor_); }

void Control::FillBackground(cairo_t* cr, std::uint32_t argb) {
    // A colour whose top (alpha) byte is 0 is fully transparent and draws nothing, so a bkcolor of
    // 0 means no background.
    if ((argb >> 24) == 0) return;
    SetSourceArgb(cr, argb);
    // The fill follows borderRound so that it matches a rounded border.
    if (borderRound_.cx > 0 || borderRound_.cy > 0) {
        RoundedRectPath(cr, rect_, borderRound_);
    } else {
        cairo_rectangle(cr, rect_.left, rect_.top, rect_.Width(), rect_.Height());
    }
    cairo_fill(cr);
}

void Control::PaintBkImage(cairo_t* cr) {
    if (!bkImage_.IsEmpty()) DrawImage(cr, bkImage_);
}

void Control::PaintBorder(cairo_t* cr) {
    if (borderSize_ <= 0 || (borderColor_ >> 24) == 0) return;
    SetSourceArgb(cr, borderColor_);
    cairo_set_line_width(cr, borderSize_);
    // A cairo stroke is centred on its path, so the path is inset by half the line width to keep
    // the border inside the rectangle: size 2 on a rectangle from 0 to 100 strokes a path starting
    // at 1 with width 98, which covers 0 to 100.
    const double h = borderSize_ / 2.0;
    Rect r = rect_;
    if (borderRound_.cx > 0 || borderRound_.cy > 0) {
        RoundedRectPath(cr, r, borderRound_, h);
    } else {
        cairo_rectangle(cr, r.left + h, r.top + h, r.Width() - borderSize_,
                        r.Height() - borderSize_);
    }
    cairo_stroke(cr);
}

bool Control::DrawImage(cairo_t* cr, const ImageRef& spec) {
    // Images are fetched through the window, so nothing is drawn before the control has a window,
    // for an empty reference, or when the file yields no image; the image is painted into the
    // whole control rectangle.
    if (!manager_ || spec.IsEmpty()) return false;
    GdkPixbuf* pixbuf = manager_->GetImage(spec.file);
    if (!pixbuf) return false;
    PaintImage(cr, pixbuf, spec, rect_);
    return true;
}

Control* Control::FindControlAt(Point pt) {
    // The base control has no children, so the result is this or nullptr; containers override this
    // method to search their descendants.
    if (!IsVisible() || !rect_.Contains(pt)) return nullptr;
    return this;
}

// The base control has no action of its own; it only reports whether one could run.
bool Control::Activate() { return IsVisible() && IsEnabled(); }

void Control::Invalidate() {
    // Nothing is repainted without a window or for an empty rectangle, as before the first SetPos.
    if (manager_ && !rect_.IsEmpty()) manager_->Invalidate(rect_);
}

// Both ask the whole window for a new layout, not only the parent.
void Control::NeedParentUpdate() {
    if (manager_) manager_->NeedUpdate();
}

void Control::NeedUpdate() {
    if (manager_) manager_->NeedUpdate();
}

void Control::Notify(const char* type, std::uint64_t wParam, std::int64_t lParam) {
    if (manager_) manager_->SendNotify(this, type, wParam, lParam);
}

}  // namespace Lumoba::UI
