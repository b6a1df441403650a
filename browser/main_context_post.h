#pragma once
// Runs a function on the thread that serves a GLib main context. Unlike
// g_main_context_invoke, never runs it on the calling thread: from a worker
// thread the global default context may look like the caller's own and be
// acquired there, which would run GTK and WebKit code off the GTK thread.
#include <glib.h>

namespace Lumoba::Web {

// `function` runs once from `context`'s loop (nullptr: the global default);
// `notify` frees `data` afterwards, or when the source is dropped unrun.
void PostToMainContext(GMainContext* context, GSourceFunc function, gpointer data,
                       GDestroyNotify notify);

}  // namespace Lumoba::Web
