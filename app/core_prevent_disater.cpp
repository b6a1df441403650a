/*
 * A watchdog loop checks watched web windows on its own thread. Each pass copies the watch list
 * and hooks, then for each hung entry asks confirm, calls terminate, and on success unregisters
 * the tab's web thread and drops the entry. The entry is reported either way. lock_ guards
 * watches_, hooks_, frameWindow and the wait.
 */
#include "app/core_prevent_disater.h"

#include "app/core_web_thread_mgr.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::App {

_Core_PreventDisater::_Core_PreventDisater() {
    // frameWindow is read under lock_ but the send happens outside it, so a slow frame does not
    // block AddWatch or the loop. The tab id goes through int64 so a negative id sign-extends into
    // dwData.
    hooks_.report = [this](const WatchEntry& entry) {
        Platform::HWND target;
        {
            std::lock_guard guard(lock_);
            target = frameWindow;
        }
        if (target) {
            Platform::SendCopyData(
                target, Protocol::CD_HUNG_TERMINATED,
                static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.tabId)), entry.text);
        }
    };
}

_Core_PreventDisater::~_Core_PreventDisater() { Stop(); }

void _Core_PreventDisater::SetHooks(Hooks hooks) {
    std::lock_guard guard(lock_);
    // A Hooks value without report keeps the default copy-data report instead of silencing it.
    if (!hooks.report) hooks.report = hooks_.report;
    hooks_ = std::move(hooks);
}

void _Core_PreventDisater::AddWatch(WatchEntry entry) {
    std::lock_guard guard(lock_);
    watches_.push_back(std::move(entry));
}

void _Core_PreventDisater::Start(std::chrono::milliseconds period) {
    std::lock_guard guard(lock_);
    if (thread_.joinable()) return;
    running = true;
    thread_ = std::thread([this, period] {
        std::unique_lock lock(lock_);
        while (running) {
            // The lock is released during CheckOnce because CheckOnce takes lock_ itself and the
            // confirm hook may wait on the user.
            lock.unlock();
            CheckOnce();
            lock.lock();
            // The predicate lets Stop end the wait at once instead of after the full period.
            wake_.wait_for(lock, period, [this] { return !running; });
        }
    });
}

void _Core_PreventDisater::Stop() {
    {
        std::lock_guard guard(lock_);
        running = false;
    }
    wake_.notify_all();
    // Joining from the loop's own thread would throw, so Stop called from a hook only clears
    // running.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void _Core_PreventDisater::CheckOnce() {
    std::vector<WatchEntry> watches;
    Hooks hooks;
    {
        std::lock_guard guard(lock_);
        watches = watches_;
        hooks = hooks_;
    }
    if (!hooks.isHung) return;
    for (const WatchEntry& entry : watches) {
        if (!hooks.isHung(entry)) continue;
        // A hung window is ended only after confirm agrees. Without a confirm hook nothing is ever
        // ended.
        if (!hooks.confirm || !hooks.confirm(entry)) continue;
        if (hooks.terminate && hooks.terminate(entry)) {
            Core_WebThreadMgr::GetInstance()->RemoveWebThread(entry.tabId);
            std::lock_guard guard(lock_);
            std::erase_if(watches_, [&](const WatchEntry& w) {
                return w.tabId == entry.tabId && w.thread == entry.thread;
            });
        }
        // A report goes out even when terminate is missing or fails; the entry then stays watched
        // and can be reported again on the next pass.
        if (hooks.report) hooks.report(entry);
    }
}

}  // namespace Lumoba::App
