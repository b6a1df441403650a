/*
 * Draws a label whose left part is filled in proportion to value within min..max. SetValue and
 * SetRange keep min ≤ value ≤ max, and PaintStatusImage draws the fill under the text.
 */
#include "ui/progress.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/image_painter.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

Progress::Progress() { style_.align = Align::Center; }

void* Progress::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Progress")) return this;
    return Label::GetInterface(name);
}

AttributeStatus Progress::SetAttribute(std::string_view name, std::string_view value) {
    auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };
    if (is("value") || is("min") || is("max")) {
        const auto v = ParseInt(value);
        if (!v) return AttributeStatus::Invalid;
        // A min above the current max drags max along, and a max below min drags min, so SetRange
        // never refuses them: with 0..100, min=150 gives 150..150 and the value becomes 150.
        if (is("value"))
            SetValue(*v);
        else if (is("min"))
            SetRange(*v, std::max(*v, max_));
        else
            SetRange(std::min(min_, *v), *v);
        return AttributeStatus::Applied;
    }
    if (is("foreimage")) {
        auto spec = ParseImageRef(value);
        if (!spec) return AttributeStatus::Invalid;
        foreImage_ = *spec;
        return AttributeStatus::Applied;
    }
    if (is("forecolor")) {
        const auto c = ParseColour(value);
        if (!c) return AttributeStatus::Invalid;
        foreColor_ = *c;
        return AttributeStatus::Applied;
    }
    return Label::SetAttribute(name, value);
}

void Progress::SetValue(int v) {
    v = std::clamp(v, min_, max_);
    // Nothing is repainted when clamping leaves the value unchanged.
    if (v == value_) return;
    value_ = v;
    Invalidate();
}

void Progress::SetRange(int min, int max) {
    // An inverted range is ignored and the old one kept.
    if (max < min) return;
    min_ = min;
    max_ = max;
    value_ = std::clamp(value_, min_, max_);
    Invalidate();
}

void Progress::PaintStatusImage(cairo_t* cr) {
    if (max_ <= min_ || value_ <= min_) return;
    // Computed in long long so a wide bar times a large range cannot overflow int: width 200 on
    // 0..100 at value 25 fills 50 pixels.
    const int width =
        static_cast<int>(static_cast<long long>(rect_.Width()) * (value_ - min_) / (max_ - min_));
    const Rect filled{rect_.left, rect_.top, rect_.left + width, rect_.bottom};
    cairo_save(cr);
    cairo_rectangle(cr, filled.left, filled.top, filled.Width(), filled.Height());
    cairo_clip(cr);
    // The image is stretched over the whole bar and the clip shows only the filled part; when the
    // manager has no such image, nothing is filled.
    if (!foreImage_.IsEmpty() && GetManager()) {
        if (GdkPixbuf* pixbuf = GetManager()->GetImage(foreImage_.file))
            PaintImage(cr, pixbuf, foreImage_, rect_);
    } else {
        SetSourceArgb(cr, foreColor_);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

}  // namespace Lumoba::UI
