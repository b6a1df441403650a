#pragma once
// The timers of a window's controls: one GLib timeout per (control, id), each
// tick giving the control a Timer event. A handler may kill any timer (its own
// included) or destroy the timers' owner; a throwing handler is logged and the
// timer goes on.
#include <glib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Lumoba::UI {

class Control;

class ControlTimers {
  public:
    ControlTimers() = default;
    // Removes every timeout.
    ~ControlTimers();
    ControlTimers(const ControlTimers&) = delete;
    ControlTimers& operator=(const ControlTimers&) = delete;

    // Starts (or restarts) timer `id` of `control`: a Timer event every `ms`
    // (at least 1).
    void Set(Control* control, std::uint64_t id, unsigned ms);
    void Kill(Control* control, std::uint64_t id);
    void KillAll(Control* control);
    void Clear();
    std::size_t Count() const { return timers_.size(); }

  private:
    struct Timer {
        ControlTimers* owner;
        Control* control;
        std::uint64_t id;
        guint source;
    };
    static gboolean tick_cb(gpointer data);
    bool Has(guint source) const;

    std::vector<std::unique_ptr<Timer>> timers_;
    // Expires when this object goes, which a tick's handler may cause.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace Lumoba::UI
