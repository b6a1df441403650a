#include "dialogs/mouse_player.h"

#include <algorithm>

namespace Lumoba::Dialog {

MousePlayer::MousePlayer(std::function<std::unique_ptr<MouseOutput>()> openOutput)
    : openOutput_(std::move(openOutput)) {}

MousePlayer::~MousePlayer() {
    Stop();
    Join();
}

bool MousePlayer::Start(PlaybackPlan plan) {
    std::unique_lock lock(mutex_);
    if (playing_) return false;
    if (thread_.joinable()) {
        // The old thread has finished its work or was told to stop: it ends at once.
        lock.unlock();
        thread_.join();
        lock.lock();
        if (playing_ || thread_.joinable()) return false;  // another Start won the race
    }
    stopRequested_ = false;
    playing_ = true;
    thread_ = std::thread(&MousePlayer::Run, this, std::move(plan));
    return true;
}

void MousePlayer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

bool MousePlayer::IsPlaying() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

void MousePlayer::Join() {
    if (thread_.joinable()) thread_.join();
}

bool MousePlayer::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, deadline, [this] { return stopRequested_; });
    return !stopRequested_;
}

void MousePlayer::Run(PlaybackPlan plan) {
    auto output = plan.points.empty() ? nullptr : openOutput_();
    auto stopped = [this] {
        std::lock_guard lock(mutex_);
        return stopRequested_;
    };
    if (output) {
        int width = 0, height = 0;
        output->ScreenSize(width, height);
        for (int pass = 1; !stopped(); ++pass) {
            // Waits run from one deadline to the next, so the time the events
            // themselves take does not add up over a long script.
            auto deadline = std::chrono::steady_clock::now();
            bool first = true;
            for (const auto& p : plan.points) {
                if (stopped()) break;
                // A point's delay is the time since the event before it, so it is
                // waited before the point's action; the first point waits for nothing.
                if (first) {
                    deadline = std::chrono::steady_clock::now();
                } else if (p.delayMs > 0) {
                    deadline += std::chrono::milliseconds(p.delayMs);
                    if (!WaitUntil(deadline)) break;
                }
                first = false;
                output->MoveTo(std::clamp(p.x, 0, std::max(width - 1, 0)),
                               std::clamp(p.y, 0, std::max(height - 1, 0)));
                if (p.type == kMouseLeftUp) output->Click(1);
                if (p.type == kMouseRightUp) output->Click(3);
            }
            if (stopped() || (plan.passes > 0 && pass >= plan.passes)) break;
            if (plan.pauseSeconds > 0 && !WaitUntil(std::chrono::steady_clock::now() +
                                                    std::chrono::seconds(plan.pauseSeconds)))
                break;
        }
    }
    std::lock_guard lock(mutex_);
    playing_ = false;
}

}  // namespace Lumoba::Dialog
