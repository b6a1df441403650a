/*
 * Queues a one-shot GLib idle source that owns a heap Pending holding the caller's name, the
 * liveness flag and the action. When the source fires, the action runs inside GuardCallback, and
 * only if the flag still locks and reads true.
 */
#include "ui/deferred_call.h"

#include <glib.h>

#include "ui/callback_guard.h"

namespace Lumoba::UI {

void DeferWhileAlive(const char* callback, std::weak_ptr<bool> alive,
                     std::function<void()> action) {
    struct Pending {
        const char* callback;
        std::weak_ptr<bool> alive;
        std::function<void()> action;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            GuardCallback(pending->callback, [pending] {
                if (auto alive = pending->alive.lock(); alive && *alive) pending->action();
            });
            // Returning remove makes the source fire once; GLib then calls the destroy notify,
            // which deletes the Pending.
            return G_SOURCE_REMOVE;
        },
        new Pending{callback, std::move(alive), std::move(action)},
        [](gpointer data) { delete static_cast<Pending*>(data); });
}

}  // namespace Lumoba::UI
