/*
 * Implements the wheel-scrolled list and its row elements. List lays out its visible, non-floating
 * items top to bottom, shifted up by the scroll position, and records the total content height
 * that bounds scrolling; SetScrollPos clamps the position and lays the items out again through
 * SetPos. The selected index lives in current_ and is mirrored into each element's selected flag.
 * Rows hand presses to their owner list's SelectItem and wheel events to their parent, and paint a
 * hot or selected background with colours read from the list.
 */
#include "ui/list.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/image_painter.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

void* List::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "List")) return this;
    return VerticalLayout::GetInterface(name);
}

AttributeStatus List::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "itemheight")) {
        const auto v = ParseInt(value);
        // Zero or negative heights are refused, so items without a height of their own never
        // collapse to nothing.
        if (!v || *v <= 0) return AttributeStatus::Invalid;
        itemHeight_ = *v;
        NeedUpdate();
        return AttributeStatus::Applied;
    }
    if (EqualsNoCase(name, "itemhotbkcolor") || EqualsNoCase(name, "itemselectedbkcolor")) {
        const auto c = ParseColour(value);
        if (!c) return AttributeStatus::Invalid;
        (EqualsNoCase(name, "itemhotbkcolor") ? itemHotBkColor_ : itemSelectedBkColor_) = *c;
        return AttributeStatus::Applied;
    }
    return VerticalLayout::SetAttribute(name, value);
}

void List::LayoutChildren(const Rect& content) {
    // y runs in unscrolled coordinates. Example: top 0, itemHeight_ 30, no padding, three items
    // give tops 0, 30 and 60 and a contentHeight_ of 90.
    int y = content.top;
    for (const auto& c : items_) {
        if (c->IsFloat() || !c->IsOwnVisible()) continue;
        const Rect& pad = c->GetPadding();
        const Size want = c->EstimateSize({content.Width(), content.Height()});
        // An estimate that is not positive falls back to the list's item height.
        const int h = want.cy > 0 ? want.cy : itemHeight_;
        y += pad.top;
        c->SetPos(
            {content.left + pad.left, y - scroll_.y, content.right - pad.right, y + h - scroll_.y});
        y += h + pad.bottom + GetChildPadding();
    }
    // The child padding added after the last item is counted too.
    contentHeight_ = y - content.top;
    const int range = GetScrollRange();
    // When the items have shrunk below the current scroll position, it is clamped and the layout
    // is redone once; the second pass finds scroll_.y equal to the range and stops.
    if (scroll_.y > range) {
        scroll_.y = range;
        LayoutChildren(content);
    }
}

// Example: a content area 200 tall with contentHeight_ 350 gives a range of 150.
int List::GetScrollRange() const { return std::max(0, contentHeight_ - GetContentRect().Height()); }

void List::SetScrollPos(int y) {
    y = std::clamp(y, 0, GetScrollRange());
    if (y == scroll_.y) return;
    scroll_.y = y;
    // Re-setting the same rectangle reruns LayoutChildren with the new offset.
    SetPos(rect_);
    Invalidate();
}

void List::EnsureVisible(int index) {
    Control* c = GetItemAt(index);
    if (!c) return;
    const Rect content = GetContentRect();
    // The scroll moves by exactly the overflow; when the item sticks out above, its top is
    // aligned, otherwise its bottom.
    if (c->GetPos().top < content.top)
        SetScrollPos(scroll_.y - (content.top - c->GetPos().top));
    else if (c->GetPos().bottom > content.bottom)
        SetScrollPos(scroll_.y + (c->GetPos().bottom - content.bottom));
}

bool List::SelectItem(int index, bool notify) {
    // -1 clears the selection; indices outside the items are refused.
    if (index < -1 || index >= GetCount()) return false;
    if (index == current_) return true;
    const int old = current_;
    // The casts let plain controls be items; they just get no selected flag.
    if (auto* e = dynamic_cast<ListContainerElement*>(GetItemAt(old))) e->SetSelected(false);
    current_ = index;
    if (auto* e = dynamic_cast<ListContainerElement*>(GetItemAt(index))) e->SetSelected(true);
    EnsureVisible(index);
    // lParam is the previous index, -1 when nothing was selected.
    if (notify) Notify(NotifyType::kItemSelect, static_cast<std::uint64_t>(index), old);
    return true;
}

void List::DoEvent(UIEvent& event) {
    if (event.type == UIEventType::ScrollWheel) {
        // A wheel value of 1 raises the position by 40 pixels, any other value lowers it;
        // SetScrollPos clamps the result.
        SetScrollPos(scroll_.y + (event.wheel == 1 ? 40 : -40));
        return;
    }
    VerticalLayout::DoEvent(event);
}

void List::DoPaint(cairo_t* cr, const Rect& clip) {
    VerticalLayout::DoPaint(cr, clip);
    const int range = GetScrollRange();
    if (range <= 0) return;
    // A thin scroll indicator at the right edge.
    const Rect content = GetContentRect();
    const double view = content.Height();
    // The thumb takes view/(view+range) of the view, at least 20 pixels. Example: view 200, range
    // 150 gives about 114, moving over the remaining 86 as scroll_.y goes from 0 to 150.
    const double thumb = std::max(20.0, view * view / (view + range));
    const double top = content.top + (view - thumb) * scroll_.y / range;
    SetSourceArgb(cr, 0x60000000);
    cairo_rectangle(cr, content.right - 5, top, 4, thumb);
    cairo_fill(cr);
}

void* ListContainerElement::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "ListContainerElement") || EqualsNoCase(name, "ListItem")) return this;
    return VerticalLayout::GetInterface(name);
}

List* ListContainerElement::GetOwnerList() const { return dynamic_cast<List*>(GetParent()); }

int ListContainerElement::GetIndex() const {
    List* list = GetOwnerList();
    return list ? list->GetItemIndex(this) : -1;
}

void ListContainerElement::SetSelected(bool s) {
    selected_ = s;
    Invalidate();
}

bool ListContainerElement::Activate() {
    if (!Control::Activate()) return false;
    Notify(NotifyType::kItemActivate);
    return true;
}

void ListContainerElement::DoEvent(UIEvent& event) {
    // With the mouse disabled, mouse events skip the row handling below.
    if (IsMouseEvent(event.type) && !IsMouseEnabled()) {
        VerticalLayout::DoEvent(event);
        return;
    }
    switch (event.type) {
        case UIEventType::MouseEnter:
            hot_ = true;
            Invalidate();
            return;
        case UIEventType::MouseLeave:
            hot_ = false;
            Invalidate();
            return;
        case UIEventType::ButtonDown:
        case UIEventType::RightButtonDown:
            if (IsEnabled())
                if (List* list = GetOwnerList()) list->SelectItem(GetIndex());
            return;
        case UIEventType::ButtonUp:
            // A release counts as a click only inside the row.
            if (IsEnabled() && rect_.Contains(event.pt)) Notify(NotifyType::kItemClick);
            return;
        case UIEventType::DblClick:
            if (IsEnabled()) {
                // itemactivate is sent only when activation succeeds; itemdbclick is sent either
                // way.
                Activate();
                Notify(NotifyType::kItemDbClick);
            }
            return;
        case UIEventType::ScrollWheel:
            // The wheel goes to the parent so the list scrolls while the pointer is over a row.
            if (GetParent()) static_cast<Control*>(GetParent())->DoEvent(event);
            return;
        default:
            break;
    }
    VerticalLayout::DoEvent(event);
}

void ListContainerElement::PaintBkColor(cairo_t* cr) {
    VerticalLayout::PaintBkColor(cr);
    List* list = GetOwnerList();
    if (!list) return;
    // A selected row keeps its colour while hovered.
    if (selected_)
        FillBackground(cr, list->GetItemSelectedBkColor());
    else if (hot_)
        FillBackground(cr, list->GetItemHotBkColor());
}

}  // namespace Lumoba::UI
