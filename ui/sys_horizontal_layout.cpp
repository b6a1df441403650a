/*
 * Two global slots hold the paired instances: the constructor fills them and the destructor
 * empties them. DoEvent asks FindPartner for the other member. While a press on the thumb lasts,
 * it drives both separators together. Without a partner it acts as a plain horizontal layout.
 */
#include "ui/sys_horizontal_layout.h"

#include <algorithm>

#include "ui/attribute_value.h"

namespace Lumoba::UI {
namespace {

// Only the UI thread builds controls, so the pair needs no lock.
CSysHorizontalLayout* g_first = nullptr;
CSysHorizontalLayout* g_second = nullptr;

}  // namespace

CSysHorizontalLayout::CSysHorizontalLayout() {
    // Slots fill in order. With only the second slot held, a new instance gets neither, so pairing
    // resumes only once both are gone. With only the first held, the new instance becomes the
    // second.
    if (!g_first && !g_second)
        g_first = this;
    else if (g_first && !g_second)
        g_second = this;
}

CSysHorizontalLayout::~CSysHorizontalLayout() {
    // A destroyed member must not stay reachable from its partner.
    if (g_first == this) g_first = nullptr;
    if (g_second == this) g_second = nullptr;
}

CSysHorizontalLayout* CSysHorizontalLayout::FirstMember() { return g_first; }
CSysHorizontalLayout* CSysHorizontalLayout::SecondMember() { return g_second; }

void* CSysHorizontalLayout::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "SysHorizontalLayout")) return this;
    return HorizontalLayout::GetInterface(name);
}

Rect CSysHorizontalLayout::GetThumbRect() const {
    // The separator divides this row from the item right after it: while that
    // item is hidden (one page, no split) there is nothing to drag.
    const auto* parent = dynamic_cast<const Container*>(GetParent());
    if (!parent) return HorizontalLayout::GetThumbRect();
    const int index = parent->GetItemIndex(this);
    const Control* next = index >= 0 ? parent->GetItemAt(index + 1) : nullptr;
    return next && next->IsVisible() ? HorizontalLayout::GetThumbRect() : Rect{};
}

void CSysHorizontalLayout::LayoutChildren(const Rect& content) {
    Rect r = content;
    // The children end short of the separator strip, but never before the left edge: content
    // 0..500 with a separator of 4 lays them out in 0..496.
    if (!GetThumbRect().IsEmpty()) r.right = std::max(r.left, r.right - GetSepSize());
    HorizontalLayout::LayoutChildren(r);
}

CSysHorizontalLayout* CSysHorizontalLayout::FindPartner() const {
    // Matched by name, not identity: any instance named like the first member drags the second,
    // and one named like the second drags the first while that first one is visible.
    if (g_first && EqualsNoCase(GetName(), g_first->GetName()))
        return g_second == this ? nullptr : g_second;
    if (g_first && g_first->IsVisible() && g_second && EqualsNoCase(GetName(), g_second->GetName()))
        return g_first == this ? nullptr : g_first;
    return nullptr;
}

void CSysHorizontalLayout::DoEvent(UIEvent& event) {
    CSysHorizontalLayout* partner = FindPartner();
    if (!partner) {
        HorizontalLayout::DoEvent(event);
        return;
    }
    switch (event.type) {
        case UIEventType::ButtonDown:
            if (IsEnabled() && GetThumbRect().Contains(event.pt)) {
                BeginSeparatorDrag(event.pt);
                partner->BeginSeparatorDrag(event.pt);
                return;
            }
            break;
        case UIEventType::MouseMove:
            if (IsDraggingSeparator()) {
                // The result of moving this separator is handed to the partner's MoveSeparatorBy,
                // so both move by the same step.
                partner->MoveSeparatorBy(MoveSeparatorTo(event.pt));
                return;
            }
            break;
        case UIEventType::ButtonUp:
            if (IsDraggingSeparator()) {
                EndSeparatorDrag();
                partner->EndSeparatorDrag();
                return;
            }
            break;
        default:
            break;
    }
    HorizontalLayout::DoEvent(event);
}

}  // namespace Lumoba::UI
