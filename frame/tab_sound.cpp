// The pages' own sound: the frame's mute button reaches every tab's web window.
#include "frame/core_main_frame.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Frame {

void Core_MainFrame::SetTabsMuted(bool muted) {
    // A post: a tab that does not answer never holds the window.
    ForEachTabWindow([muted](int, HWND web) {
        Platform::PostMessage(web, Protocol::WM_LUMOBA_WEB_MUTE, 0, muted ? 1 : 0);
    });
}

}  // namespace Lumoba::Frame
