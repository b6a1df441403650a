/*
 * A background thread sleeps on a condition variable for each interval, then checks the parent
 * process and the web-thread count, and calls onGone at most once. Stop sets the flag under the
 * mutex and notifies, so a sleeping loop ends at once. A Stop made before the loop's final flag
 * check prevents the callback; a later one waits in join for it to finish.
 */
#include "app/liveness_poller.h"

#include <signal.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace Lumoba::App {

bool IsProcessAlive(int pid) {
    if (pid <= 0) return false;
    // EPERM means the process exists but belongs to another user, so it still counts as alive.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // An ended process that its parent has not collected yet still answers kill;
    // its state in /proc tells that it is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;  // no /proc: trust kill
    // The last ')' is used because the command name inside the parentheses may itself contain one;
    // the state letter follows ") ".
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

// thread_ is declared last, so every member the loop reads is initialized before the thread
// starts.
LivenessPoller::LivenessPoller(int parentPid, CountFn webThreadCount, GoneFn onGone,
                               std::chrono::milliseconds interval)
    : parentPid_(parentPid),
      count_(std::move(webThreadCount)),
      onGone_(std::move(onGone)),
      interval_(interval),
      thread_([this] { Loop(); }) {}

LivenessPoller::~LivenessPoller() { Stop(); }

void LivenessPoller::Stop() {
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // A Stop called from onGone runs on the poller thread, where a join would deadlock, so it only
    // sets the flag.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool LivenessPoller::Fired() const {
    std::lock_guard guard(mutex_);
    return fired_;
}

void LivenessPoller::Loop() {
    while (true) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, interval_, [this] { return stop_; })) return;
        }
        bool alive = IsProcessAlive(parentPid_);
        // Without a count function only the parent is watched.
        bool hasThreads = !count_ || count_() > 0;
        if (alive && hasThreads) continue;
        {
            std::lock_guard guard(mutex_);
            if (stop_) return;
            fired_ = true;
        }
        if (onGone_) onGone_();
        return;
    }
}

}  // namespace Lumoba::App
