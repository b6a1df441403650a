/*
 * Owns child controls in paint order and passes the manager, visibility, layout, painting and hit
 * tests down to them. Adding and removing keep each child's manager and parent in step. SetPos
 * lays out the flow children in the content rect, then places floating ones by their float
 * positions. Later children paint on top and are hit first.
 */
#include "ui/container.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

Container::Container() = default;

Container::~Container() {
    // The children go while the list is already empty, so none of them finds
    // a half-destroyed sibling through this container.
    auto items = std::move(items_);
}

void* Container::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Container")) return this;
    return Control::GetInterface(name);
}

Control* Container::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

int Container::GetItemIndex(const Control* c) const {
    const auto it =
        std::find_if(items_.begin(), items_.end(),
                     [c](const std::unique_ptr<Control>& item) { return item.get() == c; });
    // A linear scan gives -1 for a control that is not a child.
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool Container::Add(std::unique_ptr<Control> c) {
    const int index = GetCount();
    return AddAt(std::move(c), index);
}

bool Container::AddAt(std::unique_ptr<Control> c, int index) {
    if (c && c->GetParent()) {
        // Owned by its container already: never destroyed here.
        (void)c.release();
        // The caller's pointer stays valid, and the call reports failure.
        return false;
    }
    // index may equal GetCount to append. On any failure here the passed control is destroyed with
    // `c`.
    if (!c || index < 0 || index > GetCount()) return false;
    Control* added = c.get();
    items_.insert(items_.begin() + index, std::move(c));
    // The manager is set before DoInit so the child can reach its window while it initialises.
    // Without a manager, the container's own DoInit runs the child's later.
    added->SetManager(GetManager(), this);
    if (GetManager()) added->DoInit();
    // Only the new child's visibility can change (the others' did not), which
    // keeps filling a long list linear.
    added->SetInternVisible(IsVisible());
    NeedUpdate();
    return true;
}

bool Container::Add(Control* c) { return AddAt(c, GetCount()); }

bool Container::AddAt(Control* c, int index) {
    // Checking before wrapping means a rejected raw pointer is never deleted and stays with the
    // caller.
    if (!c || c->GetParent() || index < 0 || index > GetCount()) return false;
    return AddAt(std::unique_ptr<Control>(c), index);
}

bool Container::Remove(Control* c) { return Take(c) != nullptr; }

// An out-of-range index gives nullptr, which matches no child, so the call returns false.
bool Container::RemoveAt(int index) { return Remove(GetItemAt(index)); }

void Container::RemoveAll() {
    // Moving the list out first leaves items_ empty while the children are destroyed, as in the
    // destructor.
    auto items = std::move(items_);
    items_.clear();
    items.clear();
    NeedUpdate();
}

std::unique_ptr<Control> Container::Take(Control* c) {
    const int index = GetItemIndex(c);
    if (index < 0) return nullptr;
    std::unique_ptr<Control> taken = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    // The taken child loses its manager and parent, and the caller now owns it.
    taken->SetManager(nullptr, nullptr);
    NeedUpdate();
    return taken;
}

Control* Container::Detach(Control* c) { return Take(c).release(); }

bool Container::SetItemIndex(Control* c, int index) {
    const int from = GetItemIndex(c);
    // index is the final position after removal and must be below GetCount. Moving item 0 of three
    // to index 2 gives the order 1, 2, 0.
    if (from < 0 || index < 0 || index >= GetCount()) return false;
    std::unique_ptr<Control> moved = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + index, std::move(moved));
    NeedUpdate();
    return true;
}

void Container::SetInset(const Rect& r) {
    inset_ = r;
    NeedUpdate();
}

void Container::SetChildPadding(int px) {
    // A negative padding is clamped to 0.
    childPadding_ = std::max(0, px);
    NeedUpdate();
}

void Container::SetManager(WindowImplBase* manager, Container* parent) {
    Control::SetManager(manager, parent);
    for (const auto& c : items_) c->SetManager(manager, this);
}

void Container::DoInit() {
    for (const auto& c : items_) c->DoInit();
}

void Container::SetPos(const Rect& rect) {
    Control::SetPos(rect);
    const Rect content = GetContentRect();
    // Flow children are laid out before floating ones are placed, both inside the same content
    // rect.
    LayoutChildren(content);
    for (const auto& c : items_)
        if (c->IsFloat() && c->IsOwnVisible()) PlaceFloat(c.get(), content);
}

void Container::LayoutChildren(const Rect& content) {
    for (const auto& c : items_) {
        if (c->IsFloat() || !c->IsOwnVisible()) continue;
        const Rect& pad = c->GetPadding();
        // Each flow child fills the content less its padding. A positive estimate sets the width
        // or height, clamped to min and max and anchored at the left or top. In content 100 wide
        // with padding 10 and an estimate of 30, the child spans 10 to 40.
        Rect r = content.Deflated(pad);
        const Size want = c->EstimateSize({r.Width(), r.Height()});
        if (want.cx > 0) r.right = r.left + std::clamp(want.cx, c->GetMinWidth(), c->GetMaxWidth());
        if (want.cy > 0)
            r.bottom = r.top + std::clamp(want.cy, c->GetMinHeight(), c->GetMaxHeight());
        // The scroll offset shifts every flow child by the same amount.
        r.left -= scroll_.x;
        r.right -= scroll_.x;
        r.top -= scroll_.y;
        r.bottom -= scroll_.y;
        c->SetPos(r);
    }
}

void Container::PlaceFloat(Control* c, const Rect& content) {
    const Rect& p = c->GetFloatPos();
    const Size want = c->EstimateSize({content.Width(), content.Height()});
    Rect r{content.left + p.left, content.top + p.top, content.left + p.right,
           content.top + p.bottom};
    // An empty float rect, or any positive estimate, takes its size from the estimate. Float
    // position 10,10,0,0 with an estimate of 50x20 becomes 10,10 to 60,30 relative to the content.
    if (p.right <= p.left || want.cx > 0) r.right = r.left + want.cx;
    if (p.bottom <= p.top || want.cy > 0) r.bottom = r.top + want.cy;
    c->SetPos(r);
}

void Container::ApplyChildVisibility() {
    // Children get the container's effective visibility, so hiding the container hides all
    // descendants without changing their own flags.
    for (const auto& c : items_) c->SetInternVisible(IsVisible());
}

void Container::SetVisible(bool visible) {
    Control::SetVisible(visible);
    ApplyChildVisibility();
}

void Container::SetInternVisible(bool visible) {
    Control::SetInternVisible(visible);
    ApplyChildVisibility();
}

void Container::SetChildrenVisible(bool v) {
    // Unlike ApplyChildVisibility, this sets the children's own flags.
    for (const auto& c : items_) c->SetVisible(v);
}

void Container::DoPaint(cairo_t* cr, const Rect& clip) {
    const Rect visible = rect_.Intersect(clip);
    // A container outside the clip paints nothing.
    if (visible.IsEmpty()) return;
    Control::DoPaint(cr, clip);
    cairo_save(cr);
    cairo_rectangle(cr, visible.left, visible.top, visible.Width(), visible.Height());
    // Children are clipped to the visible part of the container, so a child that overflows is cut
    // off.
    cairo_clip(cr);
    for (const auto& c : items_)
        if (c->IsVisible()) c->DoPaint(cr, visible);
    cairo_restore(cr);
}

void Container::DoPostPaint(cairo_t* cr) {
    for (const auto& c : items_)
        if (c->IsVisible()) c->DoPostPaint(cr);
}

Control* Container::FindControlAt(Point pt) {
    if (!IsVisible() || !rect_.Contains(pt)) return nullptr;
    // Later children are drawn on top, so they are hit first; floating children
    // sit above the flow.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            Control* c = it->get();
            // Pass 0 tries the floating children, pass 1 the flow.
            if (c->IsFloat() != (pass == 0)) continue;
            if (Control* hit = c->FindControlAt(pt)) return hit;
        }
    }
    // A point inside the container that no child claims hits the container itself.
    return this;
}

AttributeStatus Container::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "inset")) {
        const auto r = ParseRect(value);
        if (!r) return AttributeStatus::Invalid;
        SetInset(*r);
        return AttributeStatus::Applied;
    }
    if (EqualsNoCase(name, "childpadding")) {
        const auto v = ParseInt(value);
        // A negative value is rejected as invalid here, although SetChildPadding itself would
        // clamp it to 0.
        if (!v || *v < 0) return AttributeStatus::Invalid;
        SetChildPadding(*v);
        return AttributeStatus::Applied;
    }
    return Control::SetAttribute(name, value);
}

}  // namespace Lumoba::UI
