/*
 * Fills in the bridge's start-up data for a web context and hands it, with the extension folder,
 * to that context. A configured service origin or folder is used when given; otherwise the
 * defaults apply. The short overload builds a config with only kind, window and tab set.
 */
#include "browser/script_bridge_setup.h"

#include "browser/sanitizer_runtime.h"
#include "platform/paths.h"
#include "service/service_endpoints.h"

namespace Lumoba::Web {

std::filesystem::path WebExtensionsFolder() {
    return Platform::ExecutableFolder() / "web-extensions";
}

void ConfigureScriptBridge(WebKitWebContext* context, const ScriptBridgeConfig& config) {
    BridgeInitData data;
    data.kind = config.kind;
    data.frameWindow = config.frameWindow;
    data.tabId = config.tabId;
    data.serviceOrigin =
        config.serviceOrigin.empty() ? Service::Endpoints().Origin() : config.serviceOrigin;
    const std::filesystem::path folder =
        config.extensionsFolder.empty() ? WebExtensionsFolder() : config.extensionsFolder;
    // This runs before the folder is handed over, so the environment is ready when the context
    // starts its first web process.
    ShareSanitizerRuntimeWithEngineProcesses();
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
    // The context takes the floating reference.
    webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                   EncodeBridgeInitData(data));
}

void ConfigureScriptBridge(WebKitWebContext* context, Platform::HWND frameWindow, BridgeKind kind,
                           int tabId) {
    ScriptBridgeConfig config;
    config.kind = kind;
    config.frameWindow = frameWindow;
    config.tabId = tabId;
    ConfigureScriptBridge(context, config);
}

}  // namespace Lumoba::Web
