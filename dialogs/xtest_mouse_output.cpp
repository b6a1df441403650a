// The real mouse output: XTEST events on a connection of the playback thread.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "dialogs/mouse_player.h"

namespace Lumoba::Dialog {

namespace {

class XTestMouseOutput final : public MouseOutput {
  public:
    explicit XTestMouseOutput(Display* display) : display_(display) {}
    ~XTestMouseOutput() override { XCloseDisplay(display_); }

    void MoveTo(int x, int y) override {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);  // done when the server has acted on it
    }
    void Click(int button) override {
        XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
        XSync(display_, False);  // done when the server has acted on it
    }
    void ScreenSize(int& width, int& height) override {
        width = DisplayWidth(display_, DefaultScreen(display_));
        height = DisplayHeight(display_, DefaultScreen(display_));
    }

  private:
    Display* display_;
};

}  // namespace

std::unique_ptr<MouseOutput> OpenXTestMouseOutput() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<XTestMouseOutput>(display);
}

}  // namespace Lumoba::Dialog
