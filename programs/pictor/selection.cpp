/*
 * Pure rectangle arithmetic: corners to rectangle, clipping to the screen, and telling a click
 * from a drag.
 */
#include "programs/pictor/selection.h"

#include <algorithm>
#include <cstdlib>

namespace Lumoba::Pictor {

// Negative sizes count as 0. Example: {-10, 5, 30, 20} on 100×100 gives {0, 5, 20, 20}.
Rect ClipToScreen(Rect r, int screenWidth, int screenHeight) {
    int left = std::clamp(r.x, 0, std::max(screenWidth, 0));
    int top = std::clamp(r.y, 0, std::max(screenHeight, 0));
    int right = std::clamp(r.x + std::max(r.width, 0), 0, std::max(screenWidth, 0));
    int bottom = std::clamp(r.y + std::max(r.height, 0), 0, std::max(screenHeight, 0));
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

Rect SpanRect(int x0, int y0, int x1, int y1, int screenWidth, int screenHeight) {
    Rect r{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
    return ClipToScreen(r, screenWidth, screenHeight);
}

// Strictly under kClickSlop: a 2-pixel move is a click, 3 a drag.
bool IsClick(int x0, int y0, int x1, int y1) {
    return std::abs(x1 - x0) < kClickSlop && std::abs(y1 - y0) < kClickSlop;
}

}  // namespace Lumoba::Pictor
