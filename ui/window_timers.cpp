// WindowImplBase's control timers: a control gets a Timer event every period
// until its timer is killed or the control goes.
#include <algorithm>

#include "ui/callback_guard.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

bool WindowImplBase::SetTimer(Control* control, std::uint64_t id, unsigned ms) {
    if (!control || !window_) return false;
    KillTimer(control, id);
    auto timer = std::make_unique<Timer>(Timer{this, control, id, 0});
    timer->source = g_timeout_add(std::max(1u, ms), timer_cb, timer.get());
    timers_.push_back(std::move(timer));
    return true;
}

void WindowImplBase::KillTimer(Control* control, std::uint64_t id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if ((*it)->control == control && (*it)->id == id) {
            g_source_remove((*it)->source);
            timers_.erase(it);
            return;
        }
    }
}

void WindowImplBase::KillTimers(Control* control) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if ((*it)->control == control) {
            g_source_remove((*it)->source);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

gboolean WindowImplBase::timer_cb(gpointer data) {
    auto* timer = static_cast<Timer*>(data);
    WindowImplBase* owner = timer->owner;
    const guint source = timer->source;
    GuardCallback("WindowImplBase::timer_cb", [timer] {
        UIEvent event;
        event.type = UIEventType::Timer;
        event.sender = timer->control;
        event.timerId = timer->id;
        timer->control->DoEvent(event);
    });
    // The handler may have killed this timer (freeing `timer`), also when it
    // threw.
    for (const auto& t : owner->timers_)
        if (t->source == source) return G_SOURCE_CONTINUE;
    return G_SOURCE_REMOVE;
}

}  // namespace Lumoba::UI
