#pragma once
// The boss key as a global key grab on the X11 root window: the key with its
// modifiers reaches this process wherever the keyboard focus is. Lock and
// NumLock do not matter (the grab is made for each of their combinations).
//
// Modifiers are the boss-key flags of the settings (1 Alt, 2 Ctrl, 4 Shift),
// the key a virtual-key code. A key that another client grabbed already is
// refused and nothing stays registered.
#include <gdk/gdk.h>

#include <functional>

#include "stores/hot_key_registrar.h"

namespace Lumoba::Frame {

class X11BossKey : public Utils::IHotKeyRegistrar {
  public:
    // `onPressed` runs on the GTK thread for every press of the registered key.
    explicit X11BossKey(std::function<void()> onPressed);
    ~X11BossKey() override;
    X11BossKey(const X11BossKey&) = delete;
    X11BossKey& operator=(const X11BossKey&) = delete;

    bool RegisterBossKey(unsigned modifiers, unsigned key) override;
    void UnregisterBossKey() override;
    bool IsRegistered() const { return keycode_ != 0; }

  private:
    static GdkFilterReturn filter_cb(GdkXEvent* xevent, GdkEvent*, gpointer self);
    // Grabs (or ungrabs) keycode_/mask_ with every Lock/NumLock combination;
    // false when the server refused a grab.
    bool Grab(bool grab);

    std::function<void()> onPressed_;
    GdkWindow* root_ = nullptr;
    unsigned keycode_ = 0;
    unsigned mask_ = 0;
};

}  // namespace Lumoba::Frame
