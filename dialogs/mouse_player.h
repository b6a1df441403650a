#pragma once
// Replays a mouse script on its own thread: passes, pauses between them, and a
// stop that takes effect at once, also in the middle of a long wait.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dialogs/mouse_script.h"

namespace Lumoba::Dialog {

// Where replayed events go; the real one drives the X server through XTEST.
class MouseOutput {
  public:
    virtual ~MouseOutput() = default;
    // Moves the pointer (coordinates already clamped to the screen).
    virtual void MoveTo(int x, int y) = 0;
    // A complete press and release of `button` (1 left, 3 right) where the pointer is.
    virtual void Click(int button) = 0;
    // The screen size, for clamping.
    virtual void ScreenSize(int& width, int& height) = 0;
};

// Opens its own X connection; nullptr without a display or without XTEST.
std::unique_ptr<MouseOutput> OpenXTestMouseOutput();

struct PlaybackPlan {
    std::vector<MousePoint> points;
    int passes = 0;        // 0 or less: until stopped
    int pauseSeconds = 0;  // between passes; 0 or less: none
};

class MousePlayer {
  public:
    // `openOutput` is called on the playback thread when a playback begins.
    explicit MousePlayer(
        std::function<std::unique_ptr<MouseOutput>()> openOutput = OpenXTestMouseOutput);
    ~MousePlayer();  // stops and joins
    MousePlayer(const MousePlayer&) = delete;
    MousePlayer& operator=(const MousePlayer&) = delete;

    // Starts a playback thread; false (and nothing changes) while one is playing,
    // so a repeated start never makes a second thread. A finished thread is joined first.
    bool Start(PlaybackPlan plan);
    // Asks the thread to end; it does so at once, also when it is waiting. Does not block.
    void Stop();
    // True while the thread plays (it ends by itself after the last pass).
    bool IsPlaying() const;
    // Waits until the thread has ended (after Stop or the last pass).
    void Join();

  private:
    void Run(PlaybackPlan plan);
    // Waits until `deadline` or a stop; false when stopped.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

    std::function<std::unique_ptr<MouseOutput>()> openOutput_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    bool playing_ = false;
    std::thread thread_;
};

}  // namespace Lumoba::Dialog
