#pragma once
// The browser process's side of the script bridge: tells a web context where
// the bridge module is and what it needs (which object the pages get, the main
// frame window, the service origin). Call before the context starts its first web
// process; the settings apply to every web process of the context.
//
// One context gives all its pages the same object, so the hidden login browser
// and the invitation window (CTest) use a context of their own, which may share
// the tabs' website data manager so that cookies stay common.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "browser/web_extension/bridge_init_data.h"
#include "platform/window_types.h"

namespace Lumoba::Web {

struct ScriptBridgeConfig {
    BridgeKind kind = BridgeKind::ExternalCall;
    Platform::HWND frameWindow = 0;
    int tabId = -1;
    // Empty: the service origin of Service::Endpoints().
    std::string serviceOrigin;
    // Empty: WebExtensionsFolder().
    std::filesystem::path extensionsFolder;
};

// "web-extensions" beside the running executable.
std::filesystem::path WebExtensionsFolder();

void ConfigureScriptBridge(WebKitWebContext* context, const ScriptBridgeConfig& config);
void ConfigureScriptBridge(WebKitWebContext* context, Platform::HWND frameWindow, BridgeKind kind,
                           int tabId = -1);

}  // namespace Lumoba::Web
