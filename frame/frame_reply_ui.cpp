/*
 * Shows a service error reply in a modal message box on the owner window; if the box cannot be
 * built, the error is printed to stderr and the text is dropped.
 */
#include "frame/frame_reply_ui.h"

#include <cstdio>

#include "dialogs/my_message_box.h"

namespace Lumoba::Frame {

void FrameReplyUi::ShowMessageBox(const std::string& text) {
    int result = -1;
    try {
        Dialog::MyMessageBox box(owner_ ? owner_() : nullptr, 0, text, &result, 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "message box: %s\n", e.what());
    }
}

}  // namespace Lumoba::Frame
