/*
 * Arranges a container's children along one axis and runs a draggable separator at its far edge.
 * Span views a Rect as along/across coordinates, so one set of code serves both axes.
 * LayoutChildren gives children with an estimated length that length, clamped to their limits, and
 * shares the rest among the others through DistributeStretch. DoEvent drives the drag through
 * BeginSeparatorDrag, MoveSeparatorTo/By and EndSeparatorDrag, which keep the pending length in
 * pendingLength_. That length is applied on every move when sepimm is set; otherwise it is shown
 * as a guide line in DoPostPaint until release.
 */
#include "ui/linear_layout.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/image_painter.h"

namespace Lumoba::UI {
namespace {

// A rectangle seen along an axis: `pos`/`end` along it, `cross`/`crossEnd`
// across it.
struct Span {
    int pos, end, cross, crossEnd;
};

// A horizontal Rect{10,20,110,60} gives Span{10,110,20,60}, and a vertical one gives
// {20,60,10,110}; FromSpan undoes either.
Span ToSpan(const Rect& r, Axis axis) {
    return axis == Axis::Horizontal ? Span{r.left, r.right, r.top, r.bottom}
                                    : Span{r.top, r.bottom, r.left, r.right};
}

Rect FromSpan(const Span& s, Axis axis) {
    return axis == Axis::Horizontal ? Rect{s.pos, s.cross, s.end, s.crossEnd}
                                    : Rect{s.cross, s.pos, s.crossEnd, s.end};
}

int Along(Size s, Axis axis) { return axis == Axis::Horizontal ? s.cx : s.cy; }
int Across(Size s, Axis axis) { return axis == Axis::Horizontal ? s.cy : s.cx; }
int Along(Point p, Axis axis) { return axis == Axis::Horizontal ? p.x : p.y; }

// A child's limits along and across the axis.
std::pair<int, int> LimitsAlong(const Control& c, Axis axis) {
    return axis == Axis::Horizontal ? std::pair{c.GetMinWidth(), c.GetMaxWidth()}
                                    : std::pair{c.GetMinHeight(), c.GetMaxHeight()};
}
// The limits across the axis are the along limits of the other axis.
std::pair<int, int> LimitsAcross(const Control& c, Axis axis) {
    return LimitsAlong(c, axis == Axis::Horizontal ? Axis::Vertical : Axis::Horizontal);
}

int Clamp(int v, std::pair<int, int> limits) { return std::clamp(v, limits.first, limits.second); }

// Where a length `length` starts inside `room` pixels from `start`.
int Place(int start, int room, int length, Align align) {
    // Integer division rounds towards start: start 0, room 11, length 4 gives 3. When the length
    // exceeds the room, Center and End start before `start`.
    if (align == Align::Center) return start + (room - length) / 2;
    if (align == Align::End) return start + room - length;
    return start;
}

}  // namespace

// Horizontal and vertical words are interchangeable: "top" and "left" both give Start.
std::optional<Align> ParseAlign(std::string_view v) {
    if (EqualsNoCase(v, "left") || EqualsNoCase(v, "top")) return Align::Start;
    if (EqualsNoCase(v, "center") || EqualsNoCase(v, "vcenter")) return Align::Center;
    if (EqualsNoCase(v, "right") || EqualsNoCase(v, "bottom")) return Align::End;
    return std::nullopt;
}

// Example: total 300 with limits {0,50},{0,1000},{200,1000}. The first pass's share is 100, so
// item 0 settles at 50 and item 2 at 200, leaving 50. The next pass gives item 1 a share of 50,
// which fits, so the result is {50,50,200}.
std::vector<int> DistributeStretch(int total, const std::vector<std::pair<int, int>>& limits) {
    const std::size_t n = limits.size();
    std::vector<int> out(n, 0);
    std::vector<bool> done(n, false);
    // A negative total is treated as no room.
    int left = std::max(0, total);
    std::size_t open = n;
    // Items whose share breaks their limit are settled at the limit, and the
    // rest is shared again, until every share fits.
    bool changed = true;
    // Each pass either settles at least one item or ends the loop, so there are at most n passes.
    while (open > 0 && changed) {
        changed = false;
        // The share is fixed for the whole pass. When lower limits add up to more than the room,
        // `left` can go negative, and the open items then get 0 below.
        const int share = left / static_cast<int>(open);
        for (std::size_t i = 0; i < n; ++i) {
            if (done[i]) continue;
            const auto [lo, hi] = limits[i];
            if (share < lo || share > hi) {
                out[i] = std::clamp(share, lo, hi);
                done[i] = true;
                left -= out[i];
                --open;
                changed = true;
            }
        }
    }
    if (open > 0) {
        const int share = std::max(0, left) / static_cast<int>(open);
        // Leftover pixels go one each to the first open items: 10 shared among three gives 4, 3
        // and 3.
        int rest = std::max(0, left) - share * static_cast<int>(open);
        for (std::size_t i = 0; i < n; ++i) {
            if (done[i]) continue;
            out[i] = share + (rest > 0 ? 1 : 0);
            if (rest > 0) --rest;
        }
    }
    return out;
}

std::string_view LinearLayout::GetClass() const {
    return IsHorizontal() ? "HorizontalLayout" : "VerticalLayout";
}

void* LinearLayout::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "LinearLayout") ||
        EqualsNoCase(name, IsHorizontal() ? "HorizontalLayout" : "VerticalLayout"))
        return this;
    return Container::GetInterface(name);
}

AttributeStatus LinearLayout::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "childalign") || EqualsNoCase(name, "childvalign")) {
        const auto a = ParseAlign(value);
        if (!a) return AttributeStatus::Invalid;
        (EqualsNoCase(name, "childalign") ? childAlign_ : childVAlign_) = *a;
        NeedUpdate();
        return AttributeStatus::Applied;
    }
    // The name follows the axis: sepwidth for horizontal layouts, sepheight for vertical ones. The
    // other name falls through to Container. A size of 0 turns the separator off.
    if (EqualsNoCase(name, IsHorizontal() ? "sepwidth" : "sepheight")) {
        const auto v = ParseInt(value);
        if (!v || *v < 0) return AttributeStatus::Invalid;
        sepSize_ = *v;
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

void LinearLayout::LayoutChildren(const Rect& content) {
    // Floating and hidden children are not placed here; their positions are left as they were.
    std::vector<Control*> flow;
    for (const auto& c : items_)
        if (!c->IsFloat() && c->IsOwnVisible()) flow.push_back(c.get());
    if (flow.empty()) return;
    const Axis axis = axis_;
    const Span box = ToSpan(content, axis);
    const Align alongAlign = IsHorizontal() ? childAlign_ : childVAlign_;
    const Align acrossAlign = IsHorizontal() ? childVAlign_ : childAlign_;

    std::vector<Size> want(flow.size());
    std::vector<std::pair<int, int>> limits;
    // `fixed` adds up the gaps between children, each child's padding along the axis, and the
    // clamped lengths of children with a nonzero estimate. Children that estimate 0 along the axis
    // stretch, and only their limits go to DistributeStretch.
    int fixed = GetChildPadding() * static_cast<int>(flow.size() - 1);
    for (std::size_t i = 0; i < flow.size(); ++i) {
        Control* c = flow[i];
        // Each estimate is offered the whole content size, not what the earlier children leave.
        want[i] = c->EstimateSize({content.Width(), content.Height()});
        const Span pad = ToSpan(c->GetPadding(), axis);
        fixed += pad.pos + pad.end;
        if (Along(want[i], axis) > 0)
            fixed += Clamp(Along(want[i], axis), LimitsAlong(*c, axis));
        else
            limits.push_back(LimitsAlong(*c, axis));
    }
    const int length = box.end - box.pos;
    const std::vector<int> shares = DistributeStretch(length - fixed, limits);
    // Along-axis alignment applies only when nothing stretches. With a length of 200, fixed 120
    // and Center, the first child starts 40 px in; with stretch children present, it starts at
    // box.pos.
    int at = limits.empty() ? Place(box.pos, length - fixed, 0, alongAlign) : box.pos;
    std::size_t stretchIndex = 0;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        Control* c = flow[i];
        const Span pad = ToSpan(c->GetPadding(), axis);
        const int along = Along(want[i], axis) > 0
                              ? Clamp(Along(want[i], axis), LimitsAlong(*c, axis))
                              : shares[stretchIndex++];
        const int room = box.crossEnd - box.cross - pad.cross - pad.crossEnd;
        // A child with no across estimate fills the room left by its own cross padding, clamped to
        // its limits, and Place then aligns it.
        const int across =
            Clamp(Across(want[i], axis) > 0 ? Across(want[i], axis) : room, LimitsAcross(*c, axis));
        const int cross = Place(box.cross + pad.cross, room, across, acrossAlign);
        at += pad.pos;
        Rect r = FromSpan({at, at + along, cross, cross + across}, axis);
        // Subtracting the scroll offset moves every child, so the content scrolls.
        r = {r.left - scroll_.x, r.top - scroll_.y, r.right - scroll_.x, r.bottom - scroll_.y};
        c->SetPos(r);
        // Moves past the child, its trailing padding and the gap to the next child.
        at += along + pad.end + GetChildPadding();
    }
}

int LinearLayout::MinLength() const { return LimitsAlong(*this, axis_).first; }
int LinearLayout::MaxLength() const { return LimitsAlong(*this, axis_).second; }

void LinearLayout::SetFixedLength(int px) {
    if (IsHorizontal())
        SetFixedWidth(px);
    else
        SetFixedHeight(px);
}

// The thumb is the last sepSize_ pixels along the axis and spans the whole cross extent: a
// horizontal rect 0..200 with a 4 px separator gives 196..200.
Rect LinearLayout::GetThumbRect() const {
    if (sepSize_ <= 0) return {};
    Span s = ToSpan(rect_, axis_);
    s.pos = s.end - sepSize_;
    return FromSpan(s, axis_);
}

// The position the far edge would have with the pending length.
int LinearLayout::GetDragEdge() const { return ToSpan(rect_, axis_).pos + pendingLength_; }

// Starts from the current length, so later moves are relative to it.
void LinearLayout::BeginSeparatorDrag(Point press) {
    dragging_ = true;
    lastPt_ = press;
    const Span s = ToSpan(rect_, axis_);
    pendingLength_ = s.end - s.pos;
}

int LinearLayout::MoveSeparatorTo(Point cursor) {
    if (!dragging_) return 0;
    const int pointer = Along(cursor, axis_);
    // Measured from the previous pointer position, not from the press. lastPt_ advances even when
    // the step is refused.
    const int delta = pointer - Along(lastPt_, axis_);
    lastPt_ = cursor;
    const int edge = GetDragEdge();
    // A step away from the pointer is refused; a step towards it stops at it.
    int step = 0;
    // With edge 200 and sepSize_ 4, a move from 198 to 205 gives min(207, 209) − 200 = 7. A move
    // from 195 to 190 gives max(195, 190) − 200 = −5. A rightward move while the pointer is left
    // of 196 gives 0.
    if (delta > 0 && pointer >= edge - sepSize_)
        step = std::min(edge + delta, pointer + sepSize_) - edge;
    else if (delta < 0 && pointer <= edge)
        step = std::max(edge + delta, pointer) - edge;
    const int before = pendingLength_;
    MoveSeparatorBy(step);
    // The change after clamping, which can be smaller than the step.
    return pendingLength_ - before;
}

void LinearLayout::MoveSeparatorBy(int delta) {
    if (!dragging_ || delta == 0) return;
    // Never shorter than the handle itself, which could not be reached again.
    const int least = std::max(MinLength(), sepSize_);
    // Raising the upper bound to `least` keeps std::clamp's low bound from exceeding its high
    // bound when MaxLength is smaller.
    pendingLength_ = std::clamp(pendingLength_ + delta, least, std::max(least, MaxLength()));
    if (sepImmediate_)
        SetFixedLength(pendingLength_);
    else
        Invalidate();
    // The parent is repainted too, since the space beside this layout changes.
    if (GetParent()) GetParent()->Invalidate();
}

void LinearLayout::EndSeparatorDrag() {
    if (!dragging_) return;
    dragging_ = false;
    // The length is applied on release in both modes, and the layout is then marked for relayout.
    SetFixedLength(pendingLength_);
    NeedUpdate();
    if (GetParent()) GetParent()->Invalidate();
}

void LinearLayout::DoEvent(UIEvent& event) {
    // With the separator off or the control disabled, every event goes straight to Container.
    if (sepSize_ > 0 && IsEnabled()) {
        switch (event.type) {
            case UIEventType::SetCursor:
                // The resize cursor stays for the whole drag, even when the pointer leaves the
                // thumb.
                if (dragging_ || GetThumbRect().Contains(event.pt)) {
                    event.cursor = IsHorizontal() ? "col-resize" : "row-resize";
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
    Container::DoEvent(event);
}

void LinearLayout::DoPostPaint(cairo_t* cr) {
    Container::DoPostPaint(cr);
    // Only in deferred mode. The guide is 2 px wide, centred on the drag edge, and painted after
    // the children so it lies on top.
    if (!dragging_ || sepImmediate_) return;
    Span line = ToSpan(rect_, axis_);
    line.pos = GetDragEdge() - 1;
    line.end = line.pos + 2;
    const Rect r = FromSpan(line, axis_);
    SetSourceArgb(cr, 0xC0FFFFFF);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr);
}

}  // namespace Lumoba::UI
