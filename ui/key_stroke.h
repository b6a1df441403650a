#pragma once
// A key press as the program's shortcuts see it: a Windows-style virtual-key code
// (the numbers the settings and the messages between the processes use: letters
// and digits are their upper-case ASCII codes, F1 is 112, Esc 27) and the shortcut
// modifier bits. Used by the main window and by every web window.
#include <gdk/gdk.h>

#include <cstdint>

#include "platform/protocol.h"

namespace Lumoba::Utils {

// Modifier bits of the shortcuts: 8 Ctrl, 4 Shift, 32 Alt.
using Protocol::kShortcutAlt;
using Protocol::kShortcutCtrl;
using Protocol::kShortcutShift;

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

// The kShortcut* bits of a GDK modifier state.
unsigned ShortcutFlagsFromState(unsigned gdkModifierState);
// The virtual-key code of a keysym (letters of either case give 'A'..'Z'); 0 when
// the key has none.
std::uint16_t VirtualKeyFromKeysym(unsigned keysym);
// The keysym of a virtual-key code, or 0 (NoSymbol) when it is not known.
unsigned KeysymFromVirtualKey(std::uint16_t vk);
// The unshifted key of the event's hardware key (so Shift+1 is '1', not '!').
KeyStroke KeyStrokeFromEvent(const GdkEventKey& event);

}  // namespace Lumoba::Utils
