/*
 * Runs GLib timeouts for controls: each timer is keyed by control and id, owned in timers_, and
 * each tick delivers a Timer event to the control's DoEvent. The heap Timer record is the callback
 * data, so every path that frees a record removes its source from the main loop first. The owner's
 * alive_ token lets a tick notice that the owner was destroyed during the handler.
 */
#include "ui/control_timers.h"

#include <algorithm>

#include "ui/callback_guard.h"
#include "ui/control.h"

namespace Lumoba::UI {

ControlTimers::~ControlTimers() { Clear(); }

void ControlTimers::Set(Control* control, std::uint64_t id, unsigned ms) {
    // Setting an existing pair replaces it, so a control never has two timers with the same id; an
    // interval of 0 ms becomes 1.
    Kill(control, id);
    auto timer = std::make_unique<Timer>(Timer{this, control, id, 0});
    timer->source = g_timeout_add(std::max(1u, ms), tick_cb, timer.get());
    timers_.push_back(std::move(timer));
}

void ControlTimers::Kill(Control* control, std::uint64_t id) {
    const auto it = std::find_if(timers_.begin(), timers_.end(), [&](const auto& t) {
        return t->control == control && t->id == id;
    });
    if (it == timers_.end()) return;
    g_source_remove((*it)->source);
    timers_.erase(it);
}

void ControlTimers::KillAll(Control* control) {
    std::erase_if(timers_, [control](const std::unique_ptr<Timer>& t) {
        if (t->control != control) return false;
        g_source_remove(t->source);
        return true;
    });
}

void ControlTimers::Clear() {
    for (const auto& t : timers_) g_source_remove(t->source);
    timers_.clear();
}

bool ControlTimers::Has(guint source) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [source](const auto& t) { return t->source == source; });
}

gboolean ControlTimers::tick_cb(gpointer data) {
    auto* timer = static_cast<Timer*>(data);
    ControlTimers* owner = timer->owner;
    // The alive token and source id are copied before the handler runs, because the handler may
    // free the timer record or the owner.
    const std::weak_ptr<int> alive = owner->alive_;
    const guint source = timer->source;
    GuardCallback("ControlTimers::tick_cb", [timer] {
        UIEvent event;
        event.type = UIEventType::Timer;
        event.sender = timer->control;
        event.timerId = timer->id;
        timer->control->DoEvent(event);
    });
    // The handler may have killed this timer (freeing `timer`) or destroyed the
    // owner with every timer; a timer that is gone has had its source removed.
    if (alive.expired()) return G_SOURCE_REMOVE;
    // While the owner lives, the timer keeps running only if its source id is still in the list.
    return owner->Has(source) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace Lumoba::UI
