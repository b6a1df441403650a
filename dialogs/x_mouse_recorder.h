#pragma once
// Records every pointer move and button event of the whole screen with the X
// RECORD extension, on a thread with connections of its own. The server starts
// sending events once that thread has enabled the context; a stop waits for that
// (or for the enabling to fail), since a disable that comes first would leave the
// thread's enabling waiting for ever.
#include <condition_variable>
#include <cstddef>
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
    // True once the server records the screen's events for this recording.
    bool IsCapturing() const;
    // How many events this recording holds so far.
    std::size_t Count() const;

    // Appends one event from the server; public for the X callback.
    void Add(int type, int detail, int x, int y, unsigned long serverTimeMs);
    // The server has enabled the context; public for the X callback.
    void Enabled();

  private:
    _XDisplay* control_ = nullptr;  // stops the recording
    _XDisplay* data_ = nullptr;     // carries the recorded events
    unsigned long context_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool enabled_ = false;  // the server sends events
    bool ended_ = false;    // the thread's enabling returned
    std::vector<MousePoint> points_;
    bool haveLastTime_ = false;
    unsigned long lastTime_ = 0;
};

}  // namespace Lumoba::Dialog
