#pragma once
// A key press as the program's shortcuts see it: a Windows-style virtual-key code
// (the numbers the settings and the frame use) and the shortcut modifier bits.
#include <gdk/gdk.h>

#include <cstdint>

namespace Lumoba::Web {

// Modifier bits of the shortcuts: 8 Ctrl, 4 Shift, 32 Alt.
inline constexpr unsigned kShortcutCtrl = 8;
inline constexpr unsigned kShortcutShift = 4;
inline constexpr unsigned kShortcutAlt = 32;

// Virtual-key codes that the key rules name.
inline constexpr std::uint16_t kVkEscape = 27;
inline constexpr std::uint16_t kVkF5 = 116;
inline constexpr std::uint16_t kVkF11 = 122;
inline constexpr std::uint16_t kVkD = 68;
inline constexpr std::uint16_t kVkN = 78;

struct KeyStroke {
    std::uint16_t vk = 0;  // 0: a key without a virtual-key code
    unsigned flags = 0;    // kShortcut* bits
};

unsigned ShortcutFlagsFromState(unsigned gdkModifierState);
// The virtual-key code of a GDK key value ('A'..'Z' for letters of either case,
// '0'..'9', F1..F24, the editing and arrow keys, the keypad); 0 for other keys.
std::uint16_t VirtualKeyFromKeyval(unsigned keyval);
// The unshifted key of the event's hardware key (so Shift+1 is '1', not '!').
KeyStroke KeyStrokeFromEvent(const GdkEventKey& event);

}  // namespace Lumoba::Web
