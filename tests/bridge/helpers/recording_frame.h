#pragma once
// A stand-in main frame window on the calling (GTK) thread: records every
// message it gets and answers the settings flush with a callback.
#include <functional>
#include <string>
#include <vector>

#include "platform/window_types.h"

namespace Lumoba::Test {

struct ReceivedMessage {
    Platform::UINT msg = 0;
    Platform::WPARAM wParam = 0;
    Platform::LPARAM lParam = 0;  // 0 for copy-data
    std::uint64_t dwData = 0;
    std::string payload;  // copy-data bytes
};

class RecordingFrame {
  public:
    RecordingFrame();
    ~RecordingFrame();
    Platform::HWND hwnd() const { return hwnd_; }
    std::vector<ReceivedMessage> received;
    // Called for WM_LUMOBA_FLUSH_SETTINGS before it is answered.
    std::function<void()> onFlush;
    // The answer to every message.
    Platform::LRESULT answer = 1;

  private:
    Platform::HWND hwnd_ = 0;
};

}  // namespace Lumoba::Test
