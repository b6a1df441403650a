#include "programs/chorus/x_error_trap.h"

namespace Lumoba::Chorus {

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), previous_(XSetErrorHandler(IgnoreError)) {}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

}  // namespace Lumoba::Chorus
