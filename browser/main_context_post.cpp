/*
 * Posts a one-shot callback as an idle source attached to the given context, raised to default
 * priority so it runs alongside ordinary events rather than after them.
 */
#include "browser/main_context_post.h"

namespace Lumoba::Web {

void PostToMainContext(GMainContext* context, GSourceFunc function, gpointer data,
                       GDestroyNotify notify) {
    g_autoptr(GSource) source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, function, data, notify);
    g_source_attach(source, context);
}

}  // namespace Lumoba::Web
