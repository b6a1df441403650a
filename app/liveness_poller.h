#pragma once
// The browser process's watch over its reason to exist: every interval it checks
// that the main process still runs and that at least one web thread is
// registered, and calls `onGone` once when either is no longer true.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace Lumoba::App {

// True while process `pid` exists and has not ended (a zombie counts as ended).
// Ids 0 and below name no single process and are never alive.
bool IsProcessAlive(int pid);

class LivenessPoller {
  public:
    using CountFn = std::function<std::size_t()>;
    using GoneFn = std::function<void()>;

    // Starts polling on a thread of its own; the first check is one interval
    // after the start. `onGone` runs on that thread.
    LivenessPoller(int parentPid, CountFn webThreadCount, GoneFn onGone,
                   std::chrono::milliseconds interval = std::chrono::milliseconds(1000));
    // Stops and joins the thread (wakes it at once).
    ~LivenessPoller();
    LivenessPoller(const LivenessPoller&) = delete;
    LivenessPoller& operator=(const LivenessPoller&) = delete;

    void Stop();
    // True once onGone was called.
    bool Fired() const;

  private:
    void Loop();

    int parentPid_;
    CountFn count_;
    GoneFn onGone_;
    std::chrono::milliseconds interval_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace Lumoba::App
