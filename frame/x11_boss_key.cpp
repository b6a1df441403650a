/*
 * Implements the boss key as a key grab on the X11 root window, watched through a GDK event filter
 * on that window. The constructor attaches the filter only on an X11 display. RegisterBossKey
 * turns the settings' virtual key and modifier flags into a keycode and an X modifier mask, then
 * Grab applies them once for each Lock/NumLock variant. filter_cb matches each KeyPress against
 * the stored keycode and mask and runs the callback.
 */
#include "frame/x11_boss_key.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdio>

#include "ui/key_stroke.h"
#include "stores/settings_page.h"
#include "ui/callback_guard.h"

namespace Lumoba::Frame {
namespace {

// The modifier states a grab is repeated for, so Caps Lock or Num Lock being on
// does not stop the key from working.
constexpr unsigned kIgnoredMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Only these bits are compared on a press, so Lock and NumLock in the event state never stop a
// match, as the extra grabs intend.
constexpr unsigned kRelevantMasks = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

Display* XDisplayOf(GdkWindow* w) {
    GdkDisplay* d = w ? gdk_window_get_display(w) : nullptr;
    return d && GDK_IS_X11_DISPLAY(d) ? GDK_DISPLAY_XDISPLAY(d) : nullptr;
}

}  // namespace

// Without an X11 display root_ stays null, so every later Grab finds no display and registration
// returns false.
X11BossKey::X11BossKey(std::function<void()> onPressed) : onPressed_(std::move(onPressed)) {
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) {
        root_ = gdk_get_default_root_window();
        gdk_window_add_filter(root_, filter_cb, this);
    }
}

X11BossKey::~X11BossKey() {
    UnregisterBossKey();
    if (root_) gdk_window_remove_filter(root_, filter_cb, this);
}

bool X11BossKey::Grab(bool grab) {
    Display* dpy = XDisplayOf(root_);
    if (!dpy) return false;
    GdkDisplay* display = gdk_window_get_display(root_);
    const Window root = GDK_WINDOW_XID(root_);
    // Grab errors such as BadAccess arrive asynchronously; the trap with XSync collects them, so a
    // nonzero pop means some variant was refused.
    gdk_x11_display_error_trap_push(display);
    for (unsigned extra : kIgnoredMasks) {
        if (grab)
            XGrabKey(dpy, static_cast<int>(keycode_), mask_ | extra, root, False, GrabModeAsync,
                     GrabModeAsync);
        else
            XUngrabKey(dpy, static_cast<int>(keycode_), mask_ | extra, root);
    }
    XSync(dpy, False);
    return gdk_x11_display_error_trap_pop(display) == 0;
}

bool X11BossKey::RegisterBossKey(unsigned modifiers, unsigned key) {
    UnregisterBossKey();
    Display* dpy = XDisplayOf(root_);
    // Only the low 16 bits of key are used as the virtual-key code; a code with no keysym ends
    // registration.
    const unsigned keysym = Utils::KeysymFromVirtualKey(static_cast<std::uint16_t>(key & 0xFFFF));
    if (!dpy || keysym == 0) return false;
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    if (code == 0) return false;
    unsigned mask = 0;
    if (modifiers & Utils::kBossAlt) mask |= Mod1Mask;
    if (modifiers & Utils::kBossCtrl) mask |= ControlMask;
    if (modifiers & Utils::kBossShift) mask |= ShiftMask;
    // Example: flags Ctrl|Alt give ControlMask|Mod1Mask; flags with none of the three bits give 0
    // and are refused.
    if (mask == 0) return false;  // a bare key grabbed system-wide would take it from everyone
    keycode_ = code;
    mask_ = mask;
    if (!Grab(true)) {
        std::fprintf(stderr, "boss key: the key is taken by another program\n");
        Grab(false);  // drop the variants that did succeed
        keycode_ = mask_ = 0;
        return false;
    }
    return true;
}

void X11BossKey::UnregisterBossKey() {
    if (keycode_ == 0) return;
    Grab(false);
    keycode_ = mask_ = 0;
}

GdkFilterReturn X11BossKey::filter_cb(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* key = static_cast<X11BossKey*>(self);
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type != KeyPress || key->keycode_ == 0) return GDK_FILTER_CONTINUE;
    // Example: with mask_ ControlMask|Mod1Mask, Ctrl+Alt+NumLock matches because Mod2Mask is
    // masked off, but Ctrl+Alt+Shift does not.
    if (ev->xkey.keycode != key->keycode_ || (ev->xkey.state & kRelevantMasks) != key->mask_)
        return GDK_FILTER_CONTINUE;
    // The press is the boss key's own: it is taken even when its action failed.
    UI::GuardCallback("X11BossKey::filter_cb", [key] {
        if (key->onPressed_) key->onPressed_();
    });
    return GDK_FILTER_REMOVE;
}

}  // namespace Lumoba::Frame
