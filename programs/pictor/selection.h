#pragma once
// The rectangle the user picks on the frozen screen image.

namespace Lumoba::Pictor {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// A press and release closer than this (in pixels, both ways) count as a click.
inline constexpr int kClickSlop = 3;

// The rectangle spanned by two corners in either order, clipped to a screen of
// `screenWidth` x `screenHeight`; width or height 0 when nothing of it lies on the screen.
Rect SpanRect(int x0, int y0, int x1, int y1, int screenWidth, int screenHeight);

// True when the press at (x0, y0) and the release at (x1, y1) make a click, not a drag.
bool IsClick(int x0, int y0, int x1, int y1);

// `r` clipped to a screen of `screenWidth` x `screenHeight`.
Rect ClipToScreen(Rect r, int screenWidth, int screenHeight);

}  // namespace Lumoba::Pictor
