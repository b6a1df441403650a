/*
 * Implements Label's attributes, sizing and painting, plus Text, which is a Label that wraps and
 * starts at the top. The setters change style_ and invalidate. Painting copies style_, adds the
 * font and the state colour, and hands the result to the cached layout with the rectangle shrunk
 * by textPadding_.
 */
#include "ui/label.h"

#include "ui/attribute_value.h"
#include "ui/shown_text.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

// PaintText replaces the style's colour with CurrentTextColor on every paint.
Label::Label() { style_.colour = 0; }

void* Label::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Label")) return this;
    return Control::GetInterface(name);
}

// The text is cut before Control stores it, so text_ never holds more than the shown limit.
void Label::SetText(std::string text) { Control::SetText(CutShownText(std::move(text))); }

void Label::SetShowHtml(bool v) {
    style_.markup = v;
    Invalidate();
}

void Label::SetEndEllipsis(bool v) {
    style_.endEllipsis = v;
    Invalidate();
}

void Label::SetTextPadding(const Rect& r) {
    textPadding_ = r;
    Invalidate();
}

AttributeStatus Label::SetAttribute(std::string_view name, std::string_view value) {
    auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };
    // On a value that is not a boolean, the target stays unchanged and nothing is invalidated.
    auto setBool = [&](bool& target) {
        const auto v = ParseBool(value);
        if (!v) return AttributeStatus::Invalid;
        target = *v;
        Invalidate();
        return AttributeStatus::Applied;
    };
    if (is("showhtml")) return setBool(style_.markup);
    if (is("endellipsis")) return setBool(style_.endEllipsis);
    // Two names for the same wrap flag.
    if (is("multiline") || is("wordbreak")) return setBool(style_.wrap);
    if (is("autocalcwidth")) {
        // The parent is asked to re-lay out whatever the status, since the width estimate may
        // change.
        const auto s = setBool(autoWidth_);
        NeedParentUpdate();
        return s;
    }
    if (is("align") || is("valign")) {
        const auto a = ParseAlign(value);
        if (!a) return AttributeStatus::Invalid;
        (is("align") ? style_.align : style_.valign) = *a;
        Invalidate();
        return AttributeStatus::Applied;
    }
    if (is("textpadding")) {
        const auto r = ParseRect(value);
        if (!r) return AttributeStatus::Invalid;
        SetTextPadding(*r);
        return AttributeStatus::Applied;
    }
    if (is("disabledtextcolor")) {
        const auto c = ParseColour(value);
        if (!c) return AttributeStatus::Invalid;
        disabledTextColor_ = *c;
        return AttributeStatus::Applied;
    }
    return Control::SetAttribute(name, value);
}

Size Label::EstimateSize(Size available) const {
    Size s = Control::EstimateSize(available);
    // Measures the text only when the base estimate has no width, so a fixed width wins. For
    // example, an 80 px text with left and right padding of 4 and 6 gives 90. The height is kept.
    if (autoWidth_ && s.cx == 0) {
        TextStyle st = style_;
        st.font = GetFont();
        s.cx = MeasureString(GetManager(), text_, st).cx + textPadding_.left + textPadding_.right;
    }
    return s;
}

std::uint32_t Label::CurrentTextColor() const {
    if (!IsEnabled()) return disabledTextColor_;
    // When disabled, the disabled colour is used whatever the text colour is. A text colour of 0
    // counts as unset and gets the default.
    return GetTextColor() ? GetTextColor() : 0xFF333333;
}

std::string Label::GetDrawnText() const {
    TextStyle st = style_;
    st.font = GetFont();
    // Uses the same style and font as painting, so the markup is resolved the same way.
    return DrawnString(GetManager(), text_, st);
}

void Label::PaintText(cairo_t* cr) {
    // Empty text paints nothing and leaves the cached layout untouched.
    if (text_.empty()) return;
    TextStyle st = style_;
    st.font = GetFont();
    st.colour = CurrentTextColor();
    textLayout_.Paint(cr, GetManager(), rect_.Deflated(textPadding_), text_, st);
}

// Only wrapping and the vertical alignment change; the horizontal alignment stays Label's default.
Text::Text() {
    style_.wrap = true;
    style_.valign = Align::Start;
}

void* Text::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Text")) return this;
    return Label::GetInterface(name);
}

}  // namespace Lumoba::UI
