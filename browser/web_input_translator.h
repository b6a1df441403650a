#pragma once
// The web window's input rules, applied before the page sees an event:
// - a key press asks the frame whether this is its current tab (0x4F1); in the
//   current tab Ctrl+N becomes the new-tab command (0x4F4 with command 9) and F5
//   (without Ctrl) reloads;
// - then the shortcut table (CHotKeyTranslate) turns Alt+D, F11, Esc and the
//   configured hot keys into the keyboard command message (1268) for the frame;
// - a left button press is announced to the frame (0x4CF);
// - a wheel turned with the pointer outside the window goes to the frame;
// - while full screen, moving the pointer into the top 50 pixels asks the frame
//   to show its full-screen notice (1267).
// The frame's answer 0 means it consumed a key; any other answer lets the page
// have it, so a key the frame does not use still reaches the page.
#include <functional>

#include "ui/c_hot_key_translate.h"
#include "ui/key_stroke.h"
#include "platform/window_types.h"

namespace Lumoba::Web {

inline constexpr Platform::UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr int kFullscreenNoticeBand = 50;

class WebInputTranslator {
  public:
    WebInputTranslator(Platform::HWND frameWindow, int tabId, std::function<void()> reload);

    // True when the key was consumed (the page does not get it).
    bool OnKeyPress(const Utils::KeyStroke& key);
    // `x`, `y` relative to the window of `width` x `height`; `delta` in wheel notches
    // (positive away from the user). True when the wheel went to the frame.
    bool OnScroll(double x, double y, int width, int height, int delta, int rootX, int rootY,
                  unsigned flags);
    void OnButtonPress(unsigned button);
    void OnPointerMotion(double y);

    void SetFullscreenMouse(bool on);
    bool fullscreenMouse() const { return fullscreenMouse_; }
    Utils::CHotKeyTranslate& hotKeys() { return hotKeys_; }

  private:
    Platform::HWND frameWindow_;
    int tabId_;
    std::function<void()> reload_;
    Utils::CHotKeyTranslate hotKeys_;
    bool fullscreenMouse_ = false;
    bool inNoticeBand_ = false;
};

}  // namespace Lumoba::Web
