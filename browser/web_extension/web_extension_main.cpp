// The script bridge inside WebKit's web process: defines window.external in
// every frame of a service page and carries its calls to the main frame window.
#include <webkit2/webkit-web-extension.h>

#include <exception>
#include <memory>
#include <string>

#include "browser/web_extension/bridge_init_data.h"
#include "browser/web_extension/bridge_origin_policy.h"
#include "browser/web_extension/c_external_call.h"
#include "browser/web_extension/c_test.h"
#include "browser/web_extension/js_external_binding.h"
#include "platform/message_bus.h"

namespace {

using namespace Lumoba::Web;

struct BridgeState {
    BridgeInitData config;
    std::unique_ptr<BridgeObject> object;
};

// The frame and page a window object belongs to, held weakly: the document's
// script context may outlive them, and a call must then be refused.
struct FrameGate {
    FrameGate(WebKitWebPage* page, WebKitFrame* frame, std::string origin)
        : serviceOrigin(std::move(origin)) {
        g_weak_ref_init(&pageRef, page);
        g_weak_ref_init(&frameRef, frame);
    }
    ~FrameGate() {
        g_weak_ref_clear(&pageRef);
        g_weak_ref_clear(&frameRef);
    }
    FrameGate(const FrameGate&) = delete;
    FrameGate& operator=(const FrameGate&) = delete;

    // The frame still shows a document of the service in a service page.
    bool StillService() {
        g_autoptr(WebKitWebPage) page = static_cast<WebKitWebPage*>(g_weak_ref_get(&pageRef));
        g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&frameRef));
        if (!page || !frame) return false;
        return Allowed(page, frame, serviceOrigin);
    }

    static bool Allowed(WebKitWebPage* page, WebKitFrame* frame, const std::string& origin) {
        const char* frameUri = webkit_frame_get_uri(frame);
        const char* mainUri = webkit_web_page_get_uri(page);  // the top-level document
        return frameUri && mainUri && MayUseBridge(frameUri, mainUri, origin);
    }

    GWeakRef pageRef;
    GWeakRef frameRef;
    std::string serviceOrigin;
};

void InstallBridge(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                   BridgeState* state) {
    if (!FrameGate::Allowed(page, frame, state->config.serviceOrigin)) return;
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
    if (!context) return;
    auto gate = std::make_shared<FrameGate>(page, frame, state->config.serviceOrigin);
    if (!InstallExternal(context, *state->object, [gate] { return gate->StillService(); })) {
        g_warning("lumoba bridge: window.external could not be defined in %s",
                  webkit_frame_get_uri(frame));
    }
}

// No C++ exception unwinds through the engine: a frame whose bridge could not be
// set up goes without it.
void window_object_cleared_cb(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer userData) {
    try {
        InstallBridge(world, page, frame, static_cast<BridgeState*>(userData));
    } catch (const std::exception& e) {
        g_warning("lumoba bridge: window.external not set up: %s", e.what());
    } catch (...) {
        g_warning("lumoba bridge: window.external not set up");
    }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* /*extension*/, const GVariant* userData) {
    // The web process has no windows of its own and may run in a sandbox whose
    // process ids mean nothing outside it: it only sends.
    Lumoba::Platform::UseBusForSendingOnly();
    auto config = DecodeBridgeInitData(const_cast<GVariant*>(userData));
    if (!config || !config->frameWindow) {
        // Without a frame window there is nobody to call: no page gets a bridge.
        g_warning("lumoba bridge: no usable initialisation data; the bridge is off");
        return;
    }
    // One bridge per web process, alive as long as the process.
    auto* state = new BridgeState;
    state->config = *config;
    if (config->kind == BridgeKind::Test) {
        state->object = std::make_unique<CTest>(config->frameWindow);
    } else {
        state->object = std::make_unique<CExternalCall>(config->frameWindow);
    }
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(window_object_cleared_cb), state);
}
