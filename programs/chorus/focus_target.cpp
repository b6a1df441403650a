#include "programs/chorus/focus_target.h"

#include "programs/chorus/x_error_trap.h"

namespace Lumoba::Chorus {

namespace {

// The deepest window under the pointer (the root when there is none).
Window WindowUnderPointer(Display* display) {
    Window root = DefaultRootWindow(display);
    Window current = root;
    // Bounded: window trees are shallow, and a window can vanish while we look.
    for (int depth = 0; depth < 64; ++depth) {
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display, current, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) ||
            child == None)
            break;
        current = child;
    }
    return current;
}

// True when `window` is `own` or one of its descendants.
bool IsInside(Display* display, Window window, Window own) {
    for (int depth = 0; depth < 64 && window != None; ++depth) {
        if (window == own) return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (window == root) return false;
        window = parent;
    }
    return false;
}

}  // namespace

FocusTarget FindFocusTarget(Display* display, Window own) {
    XErrorTrap trap(display);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None) return FocusTarget::Nobody;
    if (focus == PointerRoot) focus = WindowUnderPointer(display);
    return IsInside(display, focus, own) ? FocusTarget::OwnWindow : FocusTarget::Other;
}

}  // namespace Lumoba::Chorus
