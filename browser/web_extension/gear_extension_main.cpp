// The speed gear inside WebKit's web process: every document of every frame gets
// the clock script of gear_clock_script.h before its own scripts run, at the
// rate in force (1 until the tab process sends one), so timers a page makes
// before the first rate follow it too; each new rate from the tab process
// (kRateMessage) reaches every frame at once.
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "browser/web_extension/gear_clock_script.h"
#include "browser/web_extension/gear_messages.h"

namespace {

using namespace Lumoba::Web::Gear;

// A frame held weakly: the engine owns it and drops it with its document tree.
struct FrameRef {
    explicit FrameRef(WebKitFrame* frame) : raw(frame) { g_weak_ref_init(&ref, frame); }
    ~FrameRef() { g_weak_ref_clear(&ref); }
    FrameRef(const FrameRef&) = delete;
    FrameRef& operator=(const FrameRef&) = delete;
    WebKitFrame* raw;
    GWeakRef ref;
};

struct GearState {
    // The rate of this process.
    double rate = 1.0;
    std::vector<std::unique_ptr<FrameRef>> frames;
};

void RunIn(WebKitFrame* frame, double rate) {
    g_autoptr(JSCContext) context =
        webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
    if (!context) return;
    const std::string script = ClockScript(rate);
    g_autoptr(JSCValue) result = jsc_context_evaluate(context, script.c_str(), -1);
    if (JSCException* exception = jsc_context_get_exception(context)) {
        g_warning("lumoba gear: clock script failed in %s: %s", webkit_frame_get_uri(frame),
                  jsc_exception_get_message(exception));
        jsc_context_clear_exception(context);
    }
}

void ApplyRate(GearState* state, double rate) {
    // A rate that is not a finite number above 0 is not one the clocks can run at.
    if (!std::isfinite(rate) || rate <= 0.0) return;
    state->rate = rate;
    auto& frames = state->frames;
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [](const std::unique_ptr<FrameRef>& f) {
                                    g_autoptr(GObject) alive =
                                        static_cast<GObject*>(g_weak_ref_get(&f->ref));
                                    return alive == nullptr;
                                }),
                 frames.end());
    for (const auto& f : frames) {
        g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&f->ref));
        if (frame) RunIn(frame, rate);
    }
}

bool RateOf(WebKitUserMessage* message, double* rate) {
    if (g_strcmp0(webkit_user_message_get_name(message), kRateMessage) != 0) return false;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_DOUBLE)) return false;
    *rate = g_variant_get_double(parameters);
    return true;
}

void window_object_cleared_cb(WebKitScriptWorld*, WebKitWebPage*, WebKitFrame* frame,
                              gpointer data) {
    auto* state = static_cast<GearState*>(data);
    const bool known = std::any_of(state->frames.begin(), state->frames.end(),
                                   [frame](const auto& f) { return f->raw == frame; });
    if (!known) state->frames.push_back(std::make_unique<FrameRef>(frame));
    // A new document starts at the rate in force.
    RunIn(frame, state->rate);
}

gboolean user_message_received_cb(WebKitWebExtension*, WebKitUserMessage* message, gpointer data) {
    double rate = 0.0;
    if (!RateOf(message, &rate)) return FALSE;
    ApplyRate(static_cast<GearState*>(data), rate);
    return TRUE;
}

void query_answered_cb(GObject* source, GAsyncResult* result, gpointer data) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(WebKitUserMessage) reply = webkit_web_extension_send_message_to_context_finish(
        WEBKIT_WEB_EXTENSION(source), result, &error);
    double rate = 0.0;
    // No answer: the tab process is not geared.
    if (reply && RateOf(reply, &rate)) ApplyRate(static_cast<GearState*>(data), rate);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* /*userData*/) {
    // One state per web process, alive as long as the process.
    auto* state = new GearState;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(window_object_cleared_cb), state);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(user_message_received_cb),
                     state);
    webkit_web_extension_send_message_to_context(extension,
                                                 webkit_user_message_new(kQueryMessage, nullptr),
                                                 nullptr, query_answered_cb, state);
}
