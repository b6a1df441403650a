/*
 * Prepares a shared environment for bridge page tests. It points the XDG folders at a fresh
 * temporary root and starts two local page servers with the same pages. Only the first is made the
 * service origin, so the second serves a foreign origin. GTK is then attached to the main context.
 * Tests build addresses with ServiceUrl and ForeignUrl and read what frames post back.
 */
#include "bridge_page_environment.h"

#include <gtk/gtk.h>
#include <stdlib.h>

#include "platform/message_bus.h"
#include "service/service_endpoints.h"

namespace Lumoba::Test {

namespace {

// Collects what child frames report with postMessage.
constexpr const char* kCollector =
    "<script>window.reports=[];addEventListener('message',e=>reports.push(e.data));</script>";

// What a frame finds of the bridge, and whether a call gets through.
constexpr const char* kReporter = R"(<html><body><script>
var r = {has: typeof (window.external && window.external.callTab), called: 'no'};
try { window.external.callTab('from-frame'); r.called = 'yes'; } catch (e) { r.called = String(e); }
parent.postMessage(JSON.stringify(r), '*');
</script></body></html>)";

// A page that embeds the address given as ?src=.
constexpr const char* kFramePage = R"(<html><body><script>
window.reports=[];addEventListener('message',e=>reports.push(e.data));
const f=document.createElement('iframe');
f.src=new URLSearchParams(location.search).get('src');
document.body.appendChild(f);
</script></body></html>)";

// /page only collects messages. /report tells its parent whether window.external.callTab exists
// and whether calling it threw. /frame embeds the address given as ?src= and collects its reports.
std::map<std::string, std::string> Pages() {
    return {{"/page", std::string("<html><body>") + kCollector + "page</body></html>"},
            {"/report", kReporter},
            {"/frame", kFramePage}};
}

}  // namespace

void BridgePageEnvironment::SetUp() {
    char tmpl[] = "/tmp/lumoba_bridge_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Set before WebKit starts its processes, which inherit them.
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    service_ = std::make_unique<PageServer>(Pages());
    foreign_ = std::make_unique<PageServer>(Pages());
    ::setenv(Service::kServiceUrlVariable, service_->Origin().c_str(), 1);
    // The service address is exported before ReloadEndpoints reads it, which makes service_ the
    // service origin and leaves foreign_ as another origin.
    Service::ReloadEndpoints();
    gtk_init(nullptr, nullptr);
    Platform::AttachThreadToMainContext();
}

void BridgePageEnvironment::TearDown() {
    // The servers stop before the folder goes, and the error_code overload keeps a failed removal
    // from throwing.
    service_.reset();
    foreign_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string BridgePageEnvironment::ServiceUrl(const std::string& path) {
    return service_->Origin() + path;
}
std::string BridgePageEnvironment::ForeignUrl(const std::string& path) {
    return foreign_->Origin() + path;
}
// This path lies under the XDG_DATA_HOME set in SetUp.
std::filesystem::path BridgePageEnvironment::DataFolder() { return root_ / "data" / "Lumoba"; }

}  // namespace Lumoba::Test
