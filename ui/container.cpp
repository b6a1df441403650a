#include "ui/container.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

Container::Container() = default;

Container::~Container() {
    for (Control* c : items_) delete c;
}

void* Container::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Container")) return this;
    return Control::GetInterface(name);
}

Control* Container::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

int Container::GetItemIndex(const Control* c) const {
    const auto it = std::find(items_.begin(), items_.end(), c);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool Container::Add(Control* c) { return AddAt(c, GetCount()); }

bool Container::AddAt(Control* c, int index) {
    if (!c || index < 0 || index > GetCount() || GetItemIndex(c) >= 0) return false;
    items_.insert(items_.begin() + index, c);
    c->SetManager(GetManager(), this);
    if (GetManager()) c->DoInit();
    ApplyChildVisibility();
    NeedUpdate();
    return true;
}

bool Container::Remove(Control* c) {
    Control* detached = Detach(c);
    delete detached;
    return detached != nullptr;
}

bool Container::RemoveAt(int index) { return Remove(GetItemAt(index)); }

void Container::RemoveAll() {
    auto items = std::move(items_);
    items_.clear();
    for (Control* c : items) delete c;
    NeedUpdate();
}

Control* Container::Detach(Control* c) {
    const int index = GetItemIndex(c);
    if (index < 0) return nullptr;
    items_.erase(items_.begin() + index);
    c->SetManager(nullptr, nullptr);
    NeedUpdate();
    return c;
}

bool Container::SetItemIndex(Control* c, int index) {
    const int from = GetItemIndex(c);
    if (from < 0 || index < 0 || index >= GetCount()) return false;
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + index, c);
    NeedUpdate();
    return true;
}

void Container::SetInset(const Rect& r) {
    inset_ = r;
    NeedUpdate();
}

void Container::SetChildPadding(int px) {
    childPadding_ = std::max(0, px);
    NeedUpdate();
}

void Container::SetManager(WindowImplBase* manager, Container* parent) {
    Control::SetManager(manager, parent);
    for (Control* c : items_) c->SetManager(manager, this);
}

void Container::DoInit() {
    for (Control* c : items_) c->DoInit();
}

void Container::SetPos(const Rect& rect) {
    Control::SetPos(rect);
    const Rect content = GetContentRect();
    LayoutChildren(content);
    for (Control* c : items_)
        if (c->IsFloat() && c->IsOwnVisible()) PlaceFloat(c, content);
}

void Container::LayoutChildren(const Rect& content) {
    for (Control* c : items_) {
        if (c->IsFloat() || !c->IsOwnVisible()) continue;
        const Rect& pad = c->GetPadding();
        Rect r = content.Deflated(pad);
        const Size want = c->EstimateSize({r.Width(), r.Height()});
        if (want.cx > 0) r.right = r.left + std::clamp(want.cx, c->GetMinWidth(), c->GetMaxWidth());
        if (want.cy > 0)
            r.bottom = r.top + std::clamp(want.cy, c->GetMinHeight(), c->GetMaxHeight());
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
    if (p.right <= p.left || want.cx > 0) r.right = r.left + want.cx;
    if (p.bottom <= p.top || want.cy > 0) r.bottom = r.top + want.cy;
    c->SetPos(r);
}

void Container::ApplyChildVisibility() {
    for (Control* c : items_) c->SetInternVisible(IsVisible());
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
    for (Control* c : items_) c->SetVisible(v);
}

void Container::DoPaint(cairo_t* cr, const Rect& clip) {
    const Rect visible = rect_.Intersect(clip);
    if (visible.IsEmpty()) return;
    Control::DoPaint(cr, clip);
    cairo_save(cr);
    cairo_rectangle(cr, visible.left, visible.top, visible.Width(), visible.Height());
    cairo_clip(cr);
    for (Control* c : items_)
        if (c->IsVisible()) c->DoPaint(cr, visible);
    cairo_restore(cr);
}

void Container::DoPostPaint(cairo_t* cr) {
    for (Control* c : items_)
        if (c->IsVisible()) c->DoPostPaint(cr);
}

Control* Container::FindControlAt(Point pt) {
    if (!IsVisible() || !rect_.Contains(pt)) return nullptr;
    // Later children are drawn on top, so they are hit first; floating children
    // sit above the flow.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            Control* c = *it;
            if (c->IsFloat() != (pass == 0)) continue;
            if (Control* hit = c->FindControlAt(pt)) return hit;
        }
    }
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
        if (!v || *v < 0) return AttributeStatus::Invalid;
        SetChildPadding(*v);
        return AttributeStatus::Applied;
    }
    return Control::SetAttribute(name, value);
}

}  // namespace Lumoba::UI
