/*
 * Writes a warning, under the callback log domain, for each exception that GuardCallback stops,
 * with its what() text when one exists.
 */
#include "ui/callback_guard.h"

#include <glib.h>

namespace Lumoba::UI {

void ReportCallbackException(const char* callback, const char* what) noexcept {
    if (what)
        g_log(kCallbackLogDomain, G_LOG_LEVEL_WARNING, "%s: exception stopped: %s", callback, what);
    else
        g_log(kCallbackLogDomain, G_LOG_LEVEL_WARNING, "%s: unknown exception stopped", callback);
}

}  // namespace Lumoba::UI
