#pragma once
// Records every pointer move and button event of the whole screen with the X
// RECORD extension, on a thread with connections of its own.
#include <mutex>
#include <thread>
#include <vector>

#include "dialogs/mouse_script.h"

struct _XDisplay;

namespace Lumoba::Dialog {

class XMouseRecorder {
  public:
    XMouseRecorder() = default;
    ~XMouseRecorder();  // stops a recording still running (its points are dropped)
    XMouseRecorder(const XMouseRecorder&) = delete;
    XMouseRecorder& operator=(const XMouseRecorder&) = delete;

    // Starts recording; false while a recording runs (only one context is ever
    // installed) or when the display has no RECORD extension.
    bool Start();
    // Ends the recording and hands over its points; none when nothing was recorded.
    std::vector<MousePoint> Stop();
    bool IsRecording() const { return thread_.joinable(); }

    // Appends one event from the server; public for the X callback.
    void Add(int type, int detail, int x, int y, unsigned long serverTimeMs);

  private:
    _XDisplay* control_ = nullptr;  // stops the recording
    _XDisplay* data_ = nullptr;     // carries the recorded events
    unsigned long context_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<MousePoint> points_;
    bool haveLastTime_ = false;
    unsigned long lastTime_ = 0;
};

}  // namespace Lumoba::Dialog
