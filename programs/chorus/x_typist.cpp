#include "programs/chorus/x_typist.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "programs/chorus/x_error_trap.h"

namespace Lumoba::Chorus {

namespace {

// The highest keycode that carries no keysym in any column: keys of the keyboard
// are left alone. 0 when every keycode is in use.
unsigned FindSpareKeycode(Display* display) {
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode),
                                      maxKeycode - minKeycode + 1, &perKeycode);
    if (!map) return 0;
    unsigned spare = 0;
    for (int code = maxKeycode; code >= minKeycode && spare == 0; --code) {
        bool empty = true;
        for (int i = 0; i < perKeycode && empty; ++i)
            empty = map[(code - minKeycode) * perKeycode + i] == NoSymbol;
        if (empty) spare = static_cast<unsigned>(code);
    }
    XFree(map);
    return spare;
}

}  // namespace

XTypist::XTypist(const char* displayName) : display_(XOpenDisplay(displayName)) {
    if (!display_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    hasXTest_ = XTestQueryExtension(display_, &event, &error, &major, &minor);
    spareKeycode_ = FindSpareKeycode(display_);
}

XTypist::~XTypist() {
    if (!display_) return;
    ReleaseSpareKey();
    XCloseDisplay(display_);
}

void XTypist::Tap(unsigned keycode, bool shift) {
    const KeyCode shiftKey = XKeysymToKeycode(display_, XK_Shift_L);
    const bool useShift = shift && shiftKey != 0;
    if (useShift) XTestFakeKeyEvent(display_, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    if (useShift) XTestFakeKeyEvent(display_, shiftKey, False, CurrentTime);
    XFlush(display_);
}

XTypist::Typed XTypist::Type(unsigned long keysym) {
    if (!usable() || keysym == NoSymbol) return Typed::NotTyped;
    XErrorTrap trap(display_);
    if (spareKeycode_ != 0 && keysym == spareKeysym_) {
        Tap(spareKeycode_, false);
        return Typed::OnItsKey;
    }
    const KeyCode keycode = XKeysymToKeycode(display_, keysym);
    if (keycode != 0 && keycode != spareKeycode_) {
        for (unsigned level = 0; level < 2; ++level) {
            if (XkbKeycodeToKeysym(display_, keycode, 0, level) == keysym) {
                Tap(keycode, level == 1);
                return Typed::OnItsKey;
            }
        }
    }
    if (spareKeycode_ == 0) return Typed::NotTyped;
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_, static_cast<int>(spareKeycode_), 2, both, 1);
    XSync(display_, False);
    spareKeysym_ = keysym;
    Tap(spareKeycode_, false);
    return Typed::OnSpareKey;
}

void XTypist::ReleaseSpareKey() {
    if (!display_ || spareKeycode_ == 0 || spareKeysym_ == 0) return;
    XErrorTrap trap(display_);
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display_, static_cast<int>(spareKeycode_), 2, none, 1);
    XSync(display_, False);
    spareKeysym_ = 0;
}

}  // namespace Lumoba::Chorus
