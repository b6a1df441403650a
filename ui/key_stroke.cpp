/*
 * Converts between GDK keysyms and the Windows-style virtual-key codes the shortcuts use. Letters,
 * digits, function keys and keypad digits are mapped with range arithmetic; every other key is
 * found by a linear search of kKeys, in either direction. KeyStrokeFromEvent combines the modifier
 * flags with the code of the hardware key's unshifted keysym.
 */
#include "ui/key_stroke.h"

#include <gdk/gdkkeysyms.h>

#include <array>
#include <utility>

namespace Lumoba::Utils {

namespace {

// Keys other than letters, digits, function and keypad digit keys.
constexpr std::array<std::pair<std::uint16_t, unsigned>, 38> kKeys = {{
    {0x08, GDK_KEY_BackSpace},   {0x09, GDK_KEY_Tab},          {0x0D, GDK_KEY_Return},
    {0x13, GDK_KEY_Pause},       {0x1B, GDK_KEY_Escape},       {0x20, GDK_KEY_space},
    {0x21, GDK_KEY_Page_Up},     {0x22, GDK_KEY_Page_Down},    {0x23, GDK_KEY_End},
    {0x24, GDK_KEY_Home},        {0x25, GDK_KEY_Left},         {0x26, GDK_KEY_Up},
    {0x27, GDK_KEY_Right},       {0x28, GDK_KEY_Down},         {0x2C, GDK_KEY_Print},
    {0x2D, GDK_KEY_Insert},      {0x2E, GDK_KEY_Delete},       {0x6A, GDK_KEY_KP_Multiply},
    {0x6B, GDK_KEY_KP_Add},      {0x6D, GDK_KEY_KP_Subtract},  {0x6E, GDK_KEY_KP_Decimal},
    {0x6F, GDK_KEY_KP_Divide},   {0xBA, GDK_KEY_semicolon},    {0xBB, GDK_KEY_equal},
    {0xBC, GDK_KEY_comma},       {0xBD, GDK_KEY_minus},        {0xBE, GDK_KEY_period},
    {0xBF, GDK_KEY_slash},       {0xC0, GDK_KEY_grave},        {0xDB, GDK_KEY_bracketleft},
    {0xDC, GDK_KEY_backslash},   {0xDD, GDK_KEY_bracketright}, {0xDE, GDK_KEY_apostrophe},
    {0x91, GDK_KEY_Scroll_Lock}, {0x90, GDK_KEY_Num_Lock},     {0x14, GDK_KEY_Caps_Lock},
    {0x5D, GDK_KEY_Menu},        {0x2F, GDK_KEY_Help},
}};

}  // namespace

// Only Ctrl, Shift and Alt (GDK_MOD1_MASK) are looked at; any other modifier bit in the state is
// dropped.
unsigned ShortcutFlagsFromState(unsigned state) {
    unsigned flags = 0;
    if (state & GDK_CONTROL_MASK) flags |= kShortcutCtrl;
    if (state & GDK_SHIFT_MASK) flags |= kShortcutShift;
    if (state & GDK_MOD1_MASK) flags |= kShortcutAlt;
    return flags;
}

std::uint16_t VirtualKeyFromKeysym(unsigned keysym) {
    // Both cases give the same code: GDK_KEY_c and GDK_KEY_C both give 'A' + 2 = 'C' (67).
    if (keysym >= GDK_KEY_a && keysym <= GDK_KEY_z) return 'A' + (keysym - GDK_KEY_a);
    if (keysym >= GDK_KEY_A && keysym <= GDK_KEY_Z) return 'A' + (keysym - GDK_KEY_A);
    if (keysym >= GDK_KEY_0 && keysym <= GDK_KEY_9) return '0' + (keysym - GDK_KEY_0);
    // F1..F24 map to 0x70..0x87; F5 gives 0x70 + 4 = 116, which is kVkF5.
    if (keysym >= GDK_KEY_F1 && keysym <= GDK_KEY_F24) return 0x70 + (keysym - GDK_KEY_F1);
    if (keysym >= GDK_KEY_KP_0 && keysym <= GDK_KEY_KP_9) return 0x60 + (keysym - GDK_KEY_KP_0);
    // Mapped to Tab's code, so a Tab shortcut still matches when GDK reports this keysym for the
    // Tab key.
    if (keysym == GDK_KEY_ISO_Left_Tab) return 0x09;
    // Shares Return's code, so the reverse mapping of 0x0D gives back GDK_KEY_Return and not
    // KP_Enter.
    if (keysym == GDK_KEY_KP_Enter) return 0x0D;
    // The table is searched only after all the ranges, and the first match wins.
    for (const auto& [vk, sym] : kKeys)
        if (sym == keysym) return vk;
    return 0;
}

// The inverse of VirtualKeyFromKeysym. Letters come back as lower-case keysyms, and ISO_Left_Tab
// and KP_Enter do not come back as themselves.
unsigned KeysymFromVirtualKey(std::uint16_t vk) {
    if (vk >= 'A' && vk <= 'Z') return GDK_KEY_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return GDK_KEY_0 + (vk - '0');
    // 0x70..0x87 is 24 codes, one for each of F1..F24.
    if (vk >= 0x70 && vk <= 0x87) return GDK_KEY_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69) return GDK_KEY_KP_0 + (vk - 0x60);
    for (const auto& [code, sym] : kKeys)
        if (code == vk) return sym;
    return 0;
}

KeyStroke KeyStrokeFromEvent(const GdkEventKey& event) {
    KeyStroke stroke;
    stroke.flags = ShortcutFlagsFromState(event.state);
    // Used as-is when the keymap cannot translate the hardware key.
    guint base = event.keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(
        event.window ? gdk_window_get_display(event.window) : gdk_display_get_default());
    guint translated = 0;
    // Translating the hardware keycode with no modifiers, in the event's group, gives the
    // unshifted keysym. Shift+1 therefore yields '1' (49) while Shift stays in the flags.
    if (keymap && gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode,
                                                      static_cast<GdkModifierType>(0), event.group,
                                                      &translated, nullptr, nullptr, nullptr)) {
        base = translated;
    }
    stroke.vk = VirtualKeyFromKeysym(base);
    // When the unshifted keysym has no code, the event's own keyval gets a second try.
    if (stroke.vk == 0) stroke.vk = VirtualKeyFromKeysym(event.keyval);
    return stroke;
}

}  // namespace Lumoba::Utils
