/*
 * Lays out visible, non-floating children from left to right. Children with an estimated width
 * keep it, and the rest share what is left through DistributeStretch. An optional separator strip,
 * sepWidth_ pixels wide, at the right edge resizes the layout: ButtonDown starts a drag, MouseMove
 * steps it and ButtonUp commits it through SetFixedWidth. With sepimm the width changes live;
 * otherwise DoPostPaint previews the pending edge.
 */
#include "ui/horizontal_layout.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/image_painter.h"

namespace Lumoba::UI {

void* HorizontalLayout::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "HorizontalLayout")) return this;
    return Container::GetInterface(name);
}

AttributeStatus HorizontalLayout::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "childalign") || EqualsNoCase(name, "childvalign")) {
        const auto a = ParseAlign(value);
        if (!a) return AttributeStatus::Invalid;
        (EqualsNoCase(name, "childalign") ? childAlign_ : childVAlign_) = *a;
        NeedUpdate();
        return AttributeStatus::Applied;
    }
    if (EqualsNoCase(name, "sepwidth")) {
        const auto v = ParseInt(value);
        if (!v || *v < 0) return AttributeStatus::Invalid;
        sepWidth_ = *v;
        return AttributeStatus::Applied;
    }
    if (EqualsNoCase(name, "sepimm")) {
        const auto v = ParseBool(value);
        if (!v) return AttributeStatus::Invalid;
        sepImmediate_ = *v;
        return AttributeStatus::Applied;
    }
    return Container::SetAttribute(name, value);
}

void HorizontalLayout::LayoutChildren(const Rect& content) {
    std::vector<Control*> flow;
    for (Control* c : items_)
        if (!c->IsFloat() && c->IsOwnVisible()) flow.push_back(c);
    if (flow.empty()) return;
    std::vector<Size> want(flow.size());
    std::vector<std::pair<int, int>> limits;
    // fixed starts with the gaps between flowing children: three children with a child padding of
    // 5 give 10.
    int fixed = GetChildPadding() * static_cast<int>(flow.size() - 1);
    for (std::size_t i = 0; i < flow.size(); ++i) {
        Control* c = flow[i];
        want[i] = c->EstimateSize({content.Width(), content.Height()});
        fixed += c->GetPadding().left + c->GetPadding().right;
        // A positive estimate is clamped to the child's min/max and counted as fixed. Zero or less
        // marks the child as stretching, and its limits are queued in the order met.
        if (want[i].cx > 0)
            fixed += std::clamp(want[i].cx, c->GetMinWidth(), c->GetMaxWidth());
        else
            limits.emplace_back(c->GetMinWidth(), c->GetMaxWidth());
    }
    // shares has one width per stretching child, in the order of limits, and is consumed through
    // stretchIndex below.
    const std::vector<int> shares = DistributeStretch(content.Width() - fixed, limits);
    int x = content.left;
    // Alignment applies only when nothing stretches: a width of 300 with 200 fixed and Center
    // moves x by 50.
    if (limits.empty()) {
        const int spare = content.Width() - fixed;
        if (childAlign_ == Align::Center)
            x += spare / 2;
        else if (childAlign_ == Align::End)
            x += spare;
    }
    std::size_t stretchIndex = 0;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        Control* c = flow[i];
        const Rect& pad = c->GetPadding();
        const int w = want[i].cx > 0 ? std::clamp(want[i].cx, c->GetMinWidth(), c->GetMaxWidth())
                                     : shares[stretchIndex++];
        const int room = content.Height() - pad.top - pad.bottom;
        // Without a height estimate, the child fills the room between its top and bottom padding,
        // clamped to its limits.
        const int h = want[i].cy > 0 ? std::clamp(want[i].cy, c->GetMinHeight(), c->GetMaxHeight())
                                     : std::clamp(room, c->GetMinHeight(), c->GetMaxHeight());
        int y = content.top + pad.top;
        if (childVAlign_ == Align::Center)
            y += (room - h) / 2;
        else if (childVAlign_ == Align::End)
            y += room - h;
        x += pad.left;
        // Subtracting scroll_ shifts every child left and up by the scroll offset.
        c->SetPos({x - scroll_.x, y - scroll_.y, x + w - scroll_.x, y + h - scroll_.y});
        x += w + pad.right + GetChildPadding();
    }
}

Rect HorizontalLayout::GetThumbRect() const {
    // A sepWidth_ of 0 gives an empty rectangle, so no press or cursor test ever hits it.
    if (sepWidth_ <= 0) return {};
    return {rect_.right - sepWidth_, rect_.top, rect_.right, rect_.bottom};
}

void HorizontalLayout::BeginSeparatorDrag(Point press) {
    dragging_ = true;
    lastPt_ = press;
    // The drag starts from the current width; lastPt_ tracks the pointer, and later moves work
    // from deltas.
    pendingWidth_ = rect_.Width();
}

int HorizontalLayout::MoveSeparatorTo(Point cursor) {
    if (!dragging_) return 0;
    const int dx = cursor.x - lastPt_.x;
    lastPt_ = cursor;
    const int right = GetDragRight();
    // A step away from the pointer is refused; a step towards it stops at it.
    int step = 0;
    // Example with right 200 and sepWidth_ 4: a move from 190 to 210 gives dx 20 and step min(220,
    // 214) - 200 = 14, which leaves the pointer at the handle's left border. A rightward move
    // while the pointer is at 150 gives 0.
    if (dx > 0 && cursor.x >= right - sepWidth_)
        step = std::min(right + dx, cursor.x + sepWidth_) - right;
    else if (dx < 0 && cursor.x <= right)
        step = std::max(right + dx, cursor.x) - right;
    const int before = pendingWidth_;
    MoveSeparatorBy(step);
    // The caller gets the change actually applied, after MoveSeparatorBy's clamp.
    return pendingWidth_ - before;
}

void HorizontalLayout::MoveSeparatorBy(int dx) {
    if (!dragging_ || dx == 0) return;
    // Never narrower than the handle itself, which could not be reached again.
    const int least = std::max(GetMinWidth(), sepWidth_);
    // The upper bound is raised to least, so clamp always has lo <= hi: with least 10 and a max
    // width of 5, the width stays 10.
    pendingWidth_ = std::clamp(pendingWidth_ + dx, least, std::max(least, GetMaxWidth()));
    // Live mode resizes now; otherwise only a repaint is needed to move the preview line.
    if (sepImmediate_)
        SetFixedWidth(pendingWidth_);
    else
        Invalidate();
    if (GetParent()) GetParent()->Invalidate();
}

void HorizontalLayout::EndSeparatorDrag() {
    if (!dragging_) return;
    dragging_ = false;
    // The pending width becomes real only on release.
    SetFixedWidth(pendingWidth_);
    NeedUpdate();
    if (GetParent()) GetParent()->Invalidate();
}

void HorizontalLayout::DoEvent(UIEvent& event) {
    if (sepWidth_ > 0 && IsEnabled()) {
        switch (event.type) {
            case UIEventType::SetCursor:
                // While dragging, the resize cursor stays even when the pointer leaves the strip.
                if (dragging_ || GetThumbRect().Contains(event.pt)) {
                    event.cursor = "col-resize";
                    return;
                }
                break;
            case UIEventType::ButtonDown:
                if (GetThumbRect().Contains(event.pt)) {
                    BeginSeparatorDrag(event.pt);
                    return;
                }
                break;
            case UIEventType::MouseMove:
                if (dragging_) {
                    MoveSeparatorTo(event.pt);
                    return;
                }
                break;
            case UIEventType::ButtonUp:
                if (dragging_) {
                    EndSeparatorDrag();
                    return;
                }
                break;
            default:
                break;
        }
    }
    // Events the separator does not take, and every event when it is disabled or zero-wide, go to
    // Container.
    Container::DoEvent(event);
}

void HorizontalLayout::DoPostPaint(cairo_t* cr) {
    Container::DoPostPaint(cr);
    // The preview line is drawn only during a deferred drag; a live drag has already moved the
    // edge.
    if (!dragging_ || sepImmediate_) return;
    // The 2-pixel translucent white line is centred on the pending edge, at rect_.left +
    // pendingWidth_.
    const int x = rect_.left + pendingWidth_;
    SetSourceArgb(cr, 0xC0FFFFFF);
    cairo_rectangle(cr, x - 1, rect_.top, 2, rect_.Height());
    cairo_fill(cr);
}

}  // namespace Lumoba::UI
