#pragma once
// Integer geometry of the layout layer: points, sizes and rectangles in window
// client coordinates (pixels, origin at the top left).
#include <algorithm>

namespace Lumoba::UI {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle given by its edges; right and bottom are exclusive. Also used for
// four-sided amounts (inset, padding, corner) where each field is one side.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    Rect Deflated(const Rect& by) const {
        return {left + by.left, top + by.top, right - by.right, bottom - by.bottom};
    }
    Rect Intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        if (r.IsEmpty()) return {};
        return r;
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace Lumoba::UI
