/*
 * A label whose hot and pushed flags follow mouse events; the flags pick the images and the
 * background and text colours at paint time. DoEvent updates the flags and invalidates. A release
 * inside the rect or the space key calls Activate, which sends click only when Control::Activate
 * succeeds. Painting draws the first non-empty image of a fallback list chosen by state, then a
 * fore image over it.
 */
#include "ui/button.h"

#include <gdk/gdkkeysyms.h>

#include "ui/attribute_value.h"
#include "ui/image_painter.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

// Centring is set at construction, so a later "align" attribute overrides it.
Button::Button() { style_.align = Align::Center; }

void* Button::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Button")) return this;
    return Label::GetInterface(name);
}

bool Button::IsCaption() const { return false; }

bool Button::SetImage(ImageRef& target, std::string_view spec) {
    std::string error;
    auto parsed = ParseImageRef(spec, &error);
    // A malformed spec leaves `target` unchanged, and the warning names the control.
    if (!parsed) {
        g_warning("control '%s': %s", GetName().c_str(), error.c_str());
        return false;
    }
    target = std::move(*parsed);
    Invalidate();
    return true;
}

AttributeStatus Button::SetImageAttribute(ImageRef& target, std::string_view value) {
    return SetImage(target, value) ? AttributeStatus::Applied : AttributeStatus::Invalid;
}

AttributeStatus Button::SetColourAttribute(std::uint32_t& target, std::string_view value) {
    const auto c = ParseColour(value);
    if (!c) return AttributeStatus::Invalid;
    target = *c;
    Invalidate();
    return AttributeStatus::Applied;
}

AttributeStatus Button::SetAttribute(std::string_view name, std::string_view value) {
    auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };
    auto image = [&](ImageRef& target) { return SetImageAttribute(target, value); };
    auto colour = [&](std::uint32_t& target) { return SetColourAttribute(target, value); };
    // Each name writes its own field. Any other name goes to Label, so Label's attributes still
    // apply.
    if (is("normalimage")) return image(normal_);
    if (is("hotimage")) return image(hotImage_);
    if (is("pushedimage")) return image(pushedImage_);
    if (is("focusedimage")) return image(focusedImage_);
    if (is("disabledimage")) return image(disabledImage_);
    if (is("foreimage")) return image(foreImage_);
    if (is("hotforeimage")) return image(hotForeImage_);
    if (is("hotbkcolor")) return colour(hotBkColor_);
    if (is("pushedbkcolor")) return colour(pushedBkColor_);
    if (is("hottextcolor")) return colour(hotTextColor_);
    if (is("pushedtextcolor")) return colour(pushedTextColor_);
    return Label::SetAttribute(name, value);
}

void Button::DoEvent(UIEvent& event) {
    // With the mouse disabled, mouse events reach Label untouched, but key events still pass
    // through the switch.
    if (IsMouseEvent(event.type) && !IsMouseEnabled()) {
        Label::DoEvent(event);
        return;
    }
    switch (event.type) {
        case UIEventType::SetCursor:
            if (IsEnabled()) event.cursor = cursor_;
            return;
        case UIEventType::MouseEnter:
            // A disabled button never becomes hot.
            hot_ = IsEnabled();
            Invalidate();
            return;
        case UIEventType::MouseLeave:
            hot_ = false;
            Invalidate();
            return;
        case UIEventType::ButtonDown:
        // A double-click counts as a press, so the fast second click of a pair still leads to a
        // click on release.
        case UIEventType::DblClick:
            if (IsEnabled()) {
                pushed_ = true;
                Invalidate();
            }
            return;
        case UIEventType::MouseMove:
            // While pushed, hot follows the pointer. Pushed looks win anyway, so this mainly picks
            // the fore image and lets the hot background stand in.
            if (pushed_) {
                hot_ = rect_.Contains(event.pt);
                Invalidate();
            }
            return;
        case UIEventType::ButtonUp:
            if (pushed_) {
                pushed_ = false;
                Invalidate();
                // Releasing outside the rect clears the pushed state without a click.
                if (rect_.Contains(event.pt)) Activate();
            }
            return;
        case UIEventType::KeyDown:
            // Space activates; any other key goes on to Label.
            if (event.key == GDK_KEY_space) {
                Activate();
                return;
            }
            break;
        default:
            break;
    }
    Label::DoEvent(event);
}

bool Button::Activate() {
    if (!Control::Activate()) return false;
    Notify(NotifyType::kClick);
    return true;
}

std::uint32_t Button::CurrentTextColor() const {
    if (IsEnabled()) {
        // A colour of 0 counts as unset and falls through, so pushed or hot text can never be
        // exactly 0.
        if (pushed_ && pushedTextColor_) return pushedTextColor_;
        if (hot_ && hotTextColor_) return hotTextColor_;
    }
    return Label::CurrentTextColor();
}

void Button::PaintBkColor(cairo_t* cr) {
    std::uint32_t colour = 0;
    // Pushed without a pushed colour falls back to the hot colour. With only hotbkcolor set, a
    // pushed button paints hotbkcolor.
    if (IsEnabled() && pushed_ && pushedBkColor_)
        colour = pushedBkColor_;
    else if (IsEnabled() && (hot_ || pushed_) && hotBkColor_)
        colour = hotBkColor_;
    FillBackground(cr, colour ? colour : GetBkColor());
}

bool Button::DrawFirst(cairo_t* cr, std::initializer_list<const ImageRef*> images) {
    for (const ImageRef* spec : images)
        if (!spec->IsEmpty()) return DrawImage(cr, *spec);
    return false;
}

void Button::PaintStatusImage(cairo_t* cr) {
    // Disabled outranks pushed, pushed outranks hot, and hot outranks focused; each list ends at
    // normal_.
    if (!IsEnabled())
        DrawFirst(cr, {&disabledImage_, &normal_});
    else if (pushed_)
        DrawFirst(cr, {&pushedImage_, &hotImage_, &normal_});
    else if (hot_)
        DrawFirst(cr, {&hotImage_, &normal_});
    else if (IsFocused())
        DrawFirst(cr, {&focusedImage_, &normal_});
    else
        DrawFirst(cr, {&normal_});
    // The fore image is drawn after the state image so it lies on top. hotforeimage falls back to
    // foreimage.
    if (hot_ && IsEnabled())
        DrawFirst(cr, {&hotForeImage_, &foreImage_});
    else
        DrawFirst(cr, {&foreImage_});
}

}  // namespace Lumoba::UI
