/*
 * Places the visible, non-floating children from top to bottom. A child with a positive estimated
 * height gets that height, clamped to its limits. The others share the remaining height through
 * DistributeStretch. Child alignment applies horizontally to every child, but vertically only when
 * no child stretches.
 */
#include "ui/vertical_layout.h"

#include <algorithm>

#include "ui/attribute_value.h"

namespace Lumoba::UI {

// Horizontal and vertical words are accepted alike, so either attribute takes any of the six.
std::optional<Align> ParseAlign(std::string_view v) {
    if (EqualsNoCase(v, "left") || EqualsNoCase(v, "top")) return Align::Start;
    if (EqualsNoCase(v, "center") || EqualsNoCase(v, "vcenter")) return Align::Center;
    if (EqualsNoCase(v, "right") || EqualsNoCase(v, "bottom")) return Align::End;
    return std::nullopt;
}

std::vector<int> DistributeStretch(int total, const std::vector<std::pair<int, int>>& limits) {
    const std::size_t n = limits.size();
    std::vector<int> out(n, 0);
    std::vector<bool> done(n, false);
    // A negative total is treated as zero.
    int left = std::max(0, total);
    std::size_t open = n;
    // Items whose share breaks their limit are settled at the limit, and the
    // rest is shared again, until every share fits.
    bool changed = true;
    while (open > 0 && changed) {
        changed = false;
        const int share = left / static_cast<int>(open);
        for (std::size_t i = 0; i < n; ++i) {
            if (done[i]) continue;
            const auto [lo, hi] = limits[i];
            // Example: 100 over limits (0,10),(0,1000),(0,1000). The share of 33 breaks the first
            // limit, so that item gets 10. The remaining 90 over the other two gives 45 each,
            // which fit.
            if (share < lo || share > hi) {
                out[i] = std::clamp(share, lo, hi);
                done[i] = true;
                left -= out[i];
                --open;
                changed = true;
            }
        }
    }
    // Pixels left over from integer division go one each to the first open items: 10 over three
    // gives 4, 3, 3.
    if (open > 0) {
        const int share = std::max(0, left) / static_cast<int>(open);
        int rest = std::max(0, left) - share * static_cast<int>(open);
        for (std::size_t i = 0; i < n; ++i) {
            if (done[i]) continue;
            out[i] = share + (rest > 0 ? 1 : 0);
            if (rest > 0) --rest;
        }
    }
    return out;
}

void* VerticalLayout::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "VerticalLayout")) return this;
    return Container::GetInterface(name);
}

AttributeStatus VerticalLayout::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "childalign") || EqualsNoCase(name, "childvalign")) {
        const auto a = ParseAlign(value);
        if (!a) return AttributeStatus::Invalid;
        (EqualsNoCase(name, "childalign") ? childAlign_ : childVAlign_) = *a;
        NeedUpdate();
        return AttributeStatus::Applied;
    }
    return Container::SetAttribute(name, value);
}

void VerticalLayout::LayoutChildren(const Rect& content) {
    std::vector<Control*> flow;
    for (Control* c : items_)
        if (!c->IsFloat() && c->IsOwnVisible()) flow.push_back(c);
    if (flow.empty()) return;
    std::vector<Size> want(flow.size());
    std::vector<std::pair<int, int>> limits;
    // fixed sums the gaps between children, each child's top and bottom padding, and the height of
    // every child that has one.
    int fixed = GetChildPadding() * static_cast<int>(flow.size() - 1);
    for (std::size_t i = 0; i < flow.size(); ++i) {
        Control* c = flow[i];
        want[i] = c->EstimateSize({content.Width(), content.Height()});
        fixed += c->GetPadding().top + c->GetPadding().bottom;
        if (want[i].cy > 0)
            fixed += std::clamp(want[i].cy, c->GetMinHeight(), c->GetMaxHeight());
        else
            limits.emplace_back(c->GetMinHeight(), c->GetMaxHeight());
    }
    const std::vector<int> shares = DistributeStretch(content.Height() - fixed, limits);
    int y = content.top;
    // A stretching child takes all the spare height, so alignment then has no effect; without one,
    // 60 fixed in 100 and centred starts 20 down.
    if (limits.empty()) {
        const int spare = content.Height() - fixed;
        if (childVAlign_ == Align::Center)
            y += spare / 2;
        else if (childVAlign_ == Align::End)
            y += spare;
    }
    std::size_t stretchIndex = 0;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        Control* c = flow[i];
        const Rect& pad = c->GetPadding();
        // shares follows limits, which were filled in the same order, so stretchIndex walks the
        // two together.
        const int h = want[i].cy > 0 ? std::clamp(want[i].cy, c->GetMinHeight(), c->GetMaxHeight())
                                     : shares[stretchIndex++];
        const int room = content.Width() - pad.left - pad.right;
        // Without an estimated width the child fills the room between its paddings, clamped to its
        // limits.
        int w = want[i].cx > 0 ? std::clamp(want[i].cx, c->GetMinWidth(), c->GetMaxWidth())
                               : std::clamp(room, c->GetMinWidth(), c->GetMaxWidth());
        int x = content.left + pad.left;
        if (childAlign_ == Align::Center)
            x += (room - w) / 2;
        else if (childAlign_ == Align::End)
            x += room - w;
        y += pad.top;
        // The scroll offset shifts every child, while y keeps running unscrolled.
        c->SetPos({x - scroll_.x, y - scroll_.y, x + w - scroll_.x, y + h - scroll_.y});
        y += h + pad.bottom + GetChildPadding();
    }
}

}  // namespace Lumoba::UI
