// The speed-gear library "bin/Tachy.so", loaded by a tab process. It runs the
// pages of the process faster or slower: every web process of the web contexts
// that the process's pages use gets the rate as a user message, and the gear
// module in the web process (browser/web_extension/gear_extension_main.cpp)
// runs each frame's clocks at it. Web processes that start while the gear is
// hooked ask for the rate and are answered from here.
//
// All entry points run on the process's GTK thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "browser/web_extension/gear_messages.h"

namespace {

using namespace Lumoba::Web::Gear;

struct HookedContext {
    WebKitWebContext* context;  // weak: dropped when the context goes
    gulong handler;
};

struct Gear {
    bool hooked = false;
    double rate = 1.0;
    std::vector<HookedContext> contexts;
};

Gear& State() {
    static Gear gear;
    return gear;
}

void context_gone_cb(gpointer, GObject* gone) {
    auto& list = State().contexts;
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [gone](const HookedContext& c) { return G_OBJECT(c.context) == gone; }),
        list.end());
}

WebKitUserMessage* RateMessage(double rate) {
    return webkit_user_message_new(kRateMessage, g_variant_new_double(rate));
}

gboolean query_cb(WebKitWebContext*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kQueryMessage) != 0) return FALSE;
    if (!State().hooked) return FALSE;
    webkit_user_message_send_reply(message, RateMessage(State().rate));
    return TRUE;
}

void Hook(WebKitWebContext* context) {
    auto& list = State().contexts;
    if (std::any_of(list.begin(), list.end(),
                    [context](const HookedContext& c) { return c.context == context; }))
        return;
    const gulong handler =
        g_signal_connect(context, "user-message-received", G_CALLBACK(query_cb), nullptr);
    g_object_weak_ref(G_OBJECT(context), context_gone_cb, nullptr);
    list.push_back({context, handler});
}

void FindViews(GtkWidget* widget, gpointer) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        if (WebKitWebContext* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(widget)))
            Hook(context);
        return;
    }
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), FindViews, nullptr);
}

// The web contexts of every page shown in this process's windows.
void HookPagesOfProcess() {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it; it = it->next) FindViews(GTK_WIDGET(it->data), nullptr);
    g_list_free(toplevels);
}

void Send(double rate) {
    for (const HookedContext& c : State().contexts)
        webkit_web_context_send_message_to_all_extensions(c.context, RateMessage(rate));
}

}  // namespace

// The window handle names the tab's web window; the gear applies to the whole
// process, so every page of it is hooked.
extern "C" __attribute__((visibility("default"))) void DoHook(std::uint64_t /*window*/) {
    State().hooked = true;
    HookPagesOfProcess();
}

extern "C" __attribute__((visibility("default"))) void SetRate(float rate) {
    if (!std::isfinite(rate) || rate <= 0.0f) return;
    State().rate = rate;
    if (!State().hooked) return;
    HookPagesOfProcess();  // pages made since the hook
    Send(rate);
}

extern "C" __attribute__((visibility("default"))) void DoUnHook() {
    Gear& gear = State();
    if (!gear.hooked) return;
    // Real pace again, continuing from where each page's clock is.
    gear.rate = 1.0;
    Send(1.0);
    for (const HookedContext& c : gear.contexts) {
        g_signal_handler_disconnect(c.context, c.handler);
        g_object_weak_unref(G_OBJECT(c.context), context_gone_cb, nullptr);
    }
    gear.contexts.clear();
    gear.hooked = false;
}
