/*
 * Keeps an index current_ and shows only that child. ApplyChildVisibility hides the others,
 * LayoutChildren sizes the current page to the content, and FindControlAt searches only that page.
 */
#include "ui/tab_layout.h"

#include "ui/attribute_value.h"

namespace Lumoba::UI {

void* TabLayout::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "TabLayout")) return this;
    return Container::GetInterface(name);
}

AttributeStatus TabLayout::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "selectedid")) {
        const auto v = ParseInt(value);
        if (!v || *v < 0) return AttributeStatus::Invalid;
        current_ = *v;
        ApplyChildVisibility();
        return AttributeStatus::Applied;
    }
    return Container::SetAttribute(name, value);
}

void TabLayout::DoInit() {
    Container::DoInit();
    // Runs again after the children's init, so pages other than the current one start hidden.
    ApplyChildVisibility();
}

bool TabLayout::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    current_ = index;
    ApplyChildVisibility();
    NeedUpdate();
    Invalidate();
    return true;
}

// When GetItemIndex gives a negative index, the range check refuses it.
bool TabLayout::SelectItem(Control* page) { return SelectItem(GetItemIndex(page)); }

// A hidden tab hides every page, the current one included.
void TabLayout::ApplyChildVisibility() {
    for (int i = 0; i < GetCount(); ++i)
        GetItemAt(i)->SetInternVisible(IsVisible() && i == current_);
}

void TabLayout::LayoutChildren(const Rect& content) {
    ApplyChildVisibility();
    Control* page = GetItemAt(current_);
    if (!page || page->IsFloat()) return;
    const Rect& pad = page->GetPadding();
    page->SetPos(content.Deflated(pad));
}

Control* TabLayout::FindControlAt(Point pt) {
    if (!IsVisible() || !rect_.Contains(pt)) return nullptr;
    if (Control* page = GetItemAt(current_))
        if (Control* hit = page->FindControlAt(pt)) return hit;
    // A point inside the tab but on no control of the page hits the tab itself.
    return this;
}

}  // namespace Lumoba::UI
