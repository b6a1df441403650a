#pragma once
// Types keysyms into the window that has the keyboard focus with XTEST, on a
// display connection of its own. A keysym that no key of the keyboard carries
// on its first two levels is typed on a spare key (one with no keysym at all),
// remapped for it and given back its empty mapping afterwards.
#include <X11/Xlib.h>

namespace Lumoba::Chorus {

class XTypist {
  public:
    enum class Typed {
        OnItsKey,    // typed on a key that carries it
        OnSpareKey,  // the spare key was remapped: let the focused program see the
                     // new mapping before remapping it again
        NotTyped,    // no key carries it and there is no spare key
    };

    // Opens the connection to `displayName` (nullptr: $DISPLAY).
    explicit XTypist(const char* displayName = nullptr);
    ~XTypist();
    XTypist(const XTypist&) = delete;
    XTypist& operator=(const XTypist&) = delete;

    // False when the display cannot be opened or has no XTEST.
    bool usable() const { return display_ != nullptr && hasXTest_; }
    Display* display() const { return display_; }

    // Presses and releases the key of `keysym` (with Shift when it sits on the
    // second level).
    Typed Type(unsigned long keysym);
    // Gives the spare key its empty mapping back (nothing when it was not used).
    void ReleaseSpareKey();

  private:
    void Tap(unsigned keycode, bool shift);

    Display* display_ = nullptr;
    bool hasXTest_ = false;
    unsigned spareKeycode_ = 0;      // 0: none found
    unsigned long spareKeysym_ = 0;  // what the spare key types now; 0 empty
};

}  // namespace Lumoba::Chorus
