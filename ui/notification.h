#pragma once
// A notification a window delivers to its handlers: the type ("click",
// "selectchanged", ...), the control that sent it, and two parameters whose
// meaning depends on the type (for "timer" wParam is the timer id, for
// "itemselect" it is the new index, for "scroll" it is 0 up / 1 down).
#include <cstdint>
#include <string>

#include "ui/rect.h"

namespace Lumoba::UI {

class Control;

struct Notification {
    std::string type;
    Control* sender = nullptr;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    Point pt;  // pointer position (window client coordinates) when it was sent
};

// Notification type names.
namespace NotifyType {
inline constexpr const char* kClick = "click";
inline constexpr const char* kSelectChanged = "selectchanged";
inline constexpr const char* kItemClick = "itemclick";
inline constexpr const char* kItemActivate = "itemactivate";
inline constexpr const char* kItemSelect = "itemselect";
inline constexpr const char* kItemDbClick = "itemdbclick";
inline constexpr const char* kTextChanged = "textchanged";
inline constexpr const char* kKillFocus = "killfocus";
inline constexpr const char* kSetFocus = "setfocus";
inline constexpr const char* kReturn = "return";
inline constexpr const char* kWindowInit = "windowinit";
inline constexpr const char* kTimer = "timer";
inline constexpr const char* kScroll = "scroll";
inline constexpr const char* kMenu = "menu";
}  // namespace NotifyType

}  // namespace Lumoba::UI
