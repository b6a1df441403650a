#pragma once
// The input events the window hands to a control's DoEvent.
#include <cstdint>

#include "ui/rect.h"

namespace Lumoba::UI {

class Control;

enum class UIEventType {
    MouseEnter,
    MouseLeave,
    MouseMove,
    ButtonDown,
    ButtonUp,
    DblClick,
    RightButtonDown,
    ContextMenu,
    ScrollWheel,
    SetCursor,
    SetFocus,
    KillFocus,
    KeyDown,
    Timer,
};

// True for the pointer events (mouse move through wheel), which a control that
// is not mouse-enabled passes to its parent.
constexpr bool IsMouseEvent(UIEventType t) {
    return t >= UIEventType::MouseEnter && t <= UIEventType::ScrollWheel;
}

struct UIEvent {
    UIEventType type = UIEventType::MouseMove;
    Control* sender = nullptr;
    Point pt;                   // window client coordinates
    unsigned modifiers = 0;     // GdkModifierType bits
    unsigned key = 0;           // GDK key value for KeyDown
    int wheel = 0;              // ScrollWheel: 0 up, 1 down (as "scroll" wParam)
    std::uint64_t timerId = 0;  // Timer
    // SetCursor: the control names the cursor to show ("default", "pointer",
    // "text", "col-resize"...); nullptr keeps the arrow.
    const char* cursor = nullptr;
};

}  // namespace Lumoba::UI
