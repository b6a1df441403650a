/*
 * Walks the root window's children from top to bottom and returns the first viewable input-output
 * window containing the point.
 */
#include "programs/pictor/window_at_point.h"

#include <X11/Xutil.h>

namespace Lumoba::Pictor {

std::optional<Rect> TopWindowRectAt(Display* display, Window ignore, int x, int y) {
    Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return std::nullopt;
    std::optional<Rect> found;
    // XQueryTree lists the children bottom to top.
    for (unsigned int i = count; i-- > 0 && !found;) {
        if (children[i] == ignore) continue;
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(display, children[i], &attrs)) continue;
        if (attrs.map_state != IsViewable || attrs.c_class != InputOutput) continue;
        // Width and height include the border on both sides.
        Rect r{attrs.x, attrs.y, attrs.width + 2 * attrs.border_width,
               attrs.height + 2 * attrs.border_width};
        // Half-open: a point on the right or bottom edge lies outside.
        if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) found = r;
    }
    if (children) XFree(children);
    return found;
}

}  // namespace Lumoba::Pictor
