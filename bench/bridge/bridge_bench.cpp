// Prints the round trip of window.external.callTab from page script to a frame
// window of this process and back (synchronous, over the message bus), beside
// an empty JavaScript function call in the same page (the floor) and WebKit's
// own asynchronous script-message round trip (postMessage with a reply).
// Run it on a display (tests/with_xvfb build/bench/bridge/bridge_bench).
#include <gtk/gtk.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "helpers/page_server.h"
#include "helpers/recording_frame.h"
#include "helpers/web_view_harness.h"
#include "platform/message_bus.h"
#include "service/service_endpoints.h"

using namespace Lumoba;

namespace {

// performance.now() is coarsened by the engine (to a millisecond here), so single
// calls cannot be timed: each channel runs in batches sized to take about 20 ms,
// and the figures are the median and the worst of 25 batch means per call.
constexpr const char* kBenchScript = R"JS(
const BATCHES = 25;
const us = (ms) => (ms * 1000).toFixed(3).padStart(10);
const batchMean = async (call, n) => {
  const start = performance.now();
  for (let i = 0; i < n; i++) await call();
  return (performance.now() - start) / n;
};
const syncBatchMean = (call, n) => {
  const start = performance.now();
  for (let i = 0; i < n; i++) call();
  return (performance.now() - start) / n;
};
const measure = async (name, mean) => {
  let n = 1;
  while ((await mean(n)) * n < 20) n *= 2;  // also warms up
  const means = [];
  for (let b = 0; b < BATCHES; b++) means.push(await mean(n));
  means.sort((a, b) => a - b);
  return name.padEnd(34) + ' median' + us(means[means.length >> 1]) + ' us   worst' +
         us(means[means.length - 1]) + ' us   (' + BATCHES + ' x ' + n + ' calls)';
};
const empty = function (s) { return s; };
const lines = [];
lines.push(await measure('empty JS function (floor)', (n) => syncBatchMean(() => empty('x'), n)));
lines.push(await measure('bridge callTab (synchronous)',
                         (n) => syncBatchMean(() => window.external.callTab('x'), n)));
lines.push(await measure('WebKit script message (async)',
                         (n) => batchMean(() => window.webkit.messageHandlers.echo.postMessage('x'), n)));
return lines.join('\n');
)JS";

}  // namespace

int main() {
    char tmpl[] = "/tmp/lumoba_bridge_bench_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::filesystem::path root = tmpl;
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    int status = 1;
    {
        Test::PageServer server(
            std::map<std::string, std::string>{{"/page", "<html><body>bench</body></html>"}});
        ::setenv(Service::kServiceUrlVariable, server.Origin().c_str(), 1);
        Service::ReloadEndpoints();
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();

        Test::RecordingFrame frame;
        Web::ScriptBridgeConfig config;
        config.frameWindow = frame.hwnd();
        config.extensionsFolder = Test::BuiltExtensionsFolder();
        Test::WebViewHarness web(config);
        if (web.Load(server.Origin() + "/page")) {
            const std::string result = web.Run(kBenchScript, 120000);
            std::printf("%s\n", result.c_str());
            std::printf("frame window received %zu messages\n", frame.received.size());
            status = 0;
        } else {
            std::fprintf(stderr, "the bench page did not load\n");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}
