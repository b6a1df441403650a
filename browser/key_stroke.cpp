/*
 * Turns GDK key events into the program's shortcut form: the modifier state becomes the kShortcut
 * bits, and the key value becomes a Windows-style virtual-key code. KeyStrokeFromEvent combines
 * the two, reading the hardware key without modifiers first so that a shifted symbol does not
 * change the code.
 */
#include "browser/key_stroke.h"

#include <gdk/gdkkeysyms.h>

namespace Lumoba::Web {

unsigned ShortcutFlagsFromState(unsigned state) {
    unsigned flags = 0;
    if (state & GDK_CONTROL_MASK) flags |= kShortcutCtrl;
    if (state & GDK_SHIFT_MASK) flags |= kShortcutShift;
    // Any other modifier bits, such as Super, add nothing to the flags.
    if (state & GDK_MOD1_MASK) flags |= kShortcutAlt;
    return flags;
}

std::uint16_t VirtualKeyFromKeyval(unsigned keyval) {
    // Lower-case letters share the upper-case code, so 'a' gives 'A' (65); Shift travels in the
    // flags, not in the code.
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
        return static_cast<std::uint16_t>('A' + keyval - GDK_KEY_a);
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return static_cast<std::uint16_t>(keyval);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return static_cast<std::uint16_t>(keyval);
    // F1 is 112, so F5 traces to 112 + 4 = 116, the value of kVkF5.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
        return static_cast<std::uint16_t>(112 + keyval - GDK_KEY_F1);
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return static_cast<std::uint16_t>(96 + keyval - GDK_KEY_KP_0);
    switch (keyval) {
        case GDK_KEY_BackSpace:
            return 8;
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
            return 9;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return 13;
        case GDK_KEY_Pause:
            return 19;
        case GDK_KEY_Escape:
            return kVkEscape;
        case GDK_KEY_space:
            return 32;
        case GDK_KEY_Page_Up:
            return 33;
        case GDK_KEY_Page_Down:
            return 34;
        case GDK_KEY_End:
            return 35;
        case GDK_KEY_Home:
            return 36;
        case GDK_KEY_Left:
            return 37;
        case GDK_KEY_Up:
            return 38;
        case GDK_KEY_Right:
            return 39;
        case GDK_KEY_Down:
            return 40;
        case GDK_KEY_Print:
            return 44;
        case GDK_KEY_Insert:
            return 45;
        case GDK_KEY_Delete:
            return 46;
        default:
            return 0;
    }
}

KeyStroke KeyStrokeFromEvent(const GdkEventKey& event) {
    KeyStroke stroke;
    stroke.flags = ShortcutFlagsFromState(event.state);
    guint base = event.keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(
        event.window ? gdk_window_get_display(event.window) : gdk_display_get_default());
    guint translated = 0;
    // Translating with no modifiers gives the unshifted key, so Shift+1 yields '1' (49) rather
    // than '!'.
    if (keymap && gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode,
                                                      static_cast<GdkModifierType>(0), event.group,
                                                      &translated, nullptr, nullptr, nullptr)) {
        base = translated;
    }
    stroke.vk = VirtualKeyFromKeyval(base);
    // When the unshifted key has no code, the event's own key value is tried instead.
    if (stroke.vk == 0) stroke.vk = VirtualKeyFromKeyval(event.keyval);
    return stroke;
}

}  // namespace Lumoba::Web
