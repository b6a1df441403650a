#include "browser/browser_process.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <map>
#include <memory>

#include "app/browser_role.h"
#include "app/core_instance.h"
#include "app/core_web_thread_mgr.h"
#include "browser/active_core_impl.h"
#include "browser/gobject_ptr.h"
#include "platform/message_bus.h"
#include "platform/paths.h"

namespace Lumoba::Web {

namespace {

// The web context of the process: cookies, local storage and cache live under the
// data folder, shared by every tab process of the user.
GObjectPtr<WebKitWebContext> MakeWebContext() {
    const auto base = Platform::ProgramDataFolder() / "web";
    const auto cache = Platform::ProgramDataFolder() / "web-cache";
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    GObjectPtr<WebKitWebContext> context(
        webkit_web_context_new_with_website_data_manager(data.get()));
    WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context.get());
    webkit_cookie_manager_set_persistent_storage(cookies, (base / "cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return context;
}

gboolean QuitMainLoop_cb(gpointer) {
    if (gtk_main_level() > 0) gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean OnTerminate_cb(gpointer) {
    QuitMainLoop_cb(nullptr);
    return G_SOURCE_CONTINUE;
}

int RunBrowser(App::Core_Instance& instance) {
    g_setenv("GDK_BACKEND", "x11", TRUE);  // the page is embedded with XEmbed
    if (!gtk_init_check(nullptr, nullptr)) return 0;
    Platform::AttachThreadToMainContext();
    g_unix_signal_add(SIGTERM, OnTerminate_cb, nullptr);
    g_unix_signal_add(SIGINT, OnTerminate_cb, nullptr);

    GObjectPtr<WebKitWebContext> context = MakeWebContext();
    std::map<App::WebThreadHandle, std::unique_ptr<_New_ActiveCoreImpl>> windows;
    App::Core_WebThreadMgr::SetWebWindowFactory(
        [&](App::WebThreadHandle handle, const App::WebThreadParam& param) {
            auto core = std::make_unique<_New_ActiveCoreImpl>(param, context.get());
            if (!core->Create()) return false;
            windows[handle] = std::move(core);
            return true;
        });

    App::BrowserRoleHooks hooks;
    hooks.runLoop = [&] {
        gtk_main();
        windows.clear();  // while the web thread manager still exists
    };
    // Called from the liveness poller's thread.
    hooks.quitLoop = [] { g_idle_add(QuitMainLoop_cb, nullptr); };
    const int rc = App::RunBrowserRole(instance, hooks);
    App::Core_WebThreadMgr::SetWebWindowFactory(nullptr);
    return rc;
}

}  // namespace

void RegisterBrowserRole() { App::Core_Instance::SetRoleRunner(App::RoleBrowser, RunBrowser); }

}  // namespace Lumoba::Web
