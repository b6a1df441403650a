#pragma once
// A WebKitWebView in an offscreen window whose context carries the script
// bridge, plus helpers that run the GTK main loop while waiting (so that the
// recording frame on this thread can answer the page's synchronous calls).
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "browser/script_bridge_setup.h"

namespace Lumoba::Test {

class WebViewHarness {
  public:
    // Also registers the script message handler "echo" (answers with its argument).
    explicit WebViewHarness(const Web::ScriptBridgeConfig& config);
    ~WebViewHarness();
    WebViewHarness(const WebViewHarness&) = delete;
    WebViewHarness& operator=(const WebViewHarness&) = delete;

    // Loads `url` and waits until it finished; false on failure or timeout.
    bool Load(const std::string& url);
    // Runs `body` as the body of an async function in the page; returns its value
    // as text (String()), or "EXCEPTION: <message>" when it threw.
    std::string Run(const std::string& body, int timeoutMs = 20000);
    // The same with the function's arguments: `arguments` is a floating a{sv}
    // GVariant (the call sinks it), or null.
    std::string RunWith(const std::string& body, GVariant* arguments, int timeoutMs = 20000);

    WebKitWebView* view() const { return view_; }

  private:
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
};

// Runs the default main context until `done` or the timeout; returns `done()`.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs);

// The folder the build puts the bridge module into.
std::string BuiltExtensionsFolder();

}  // namespace Lumoba::Test
