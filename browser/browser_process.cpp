#include "browser/browser_process.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/browser_role.h"
#include "app/c_fun_c.h"
#include "app/core_instance.h"
#include "app/core_prevent_disater.h"
#include "app/core_web_thread_mgr.h"
#include "app/parent_tie.h"
#include "app/small_account_slots.h"
#include "browser/hung_page_watch.h"
#include "browser/page_icon_fetcher.h"
#include "browser/script_bridge_setup.h"
#include "browser/wb_down_load_manager.h"
#include "browser/web_process_sandbox.h"
#include "browser/web_view_settings.h"
#include "browser/web_window_host.h"
#include "platform/atomic_file.h"
#include "platform/bus_endpoint.h"
#include "platform/gobject_ptr.h"
#include "platform/message_bus.h"
#include "platform/paths.h"
#include "ui/callback_guard.h"

namespace Lumoba::Web {

namespace {

// The web folders of a session: the shared one of every ordinary tab, or a small
// account's slot of its own (app/small_account_slots.h).
App::SmallAccountFolders WebDataFolders(int sessionSlot) {
    const auto dataFolder = Platform::ProgramDataFolder();
    if (App::IsSmallAccountSlot(sessionSlot))
        return App::SmallAccountDataFolders(dataFolder, sessionSlot);
    return {dataFolder / "web", dataFolder / "web-cache"};
}

// The web context of the process: cookies, local storage and cache live under the
// data folder, shared by every tab process of the user, or kept apart for a small
// account's slot. Each tab process runs its own network process on these folders;
// docs/browser-settings.md says how that stays consistent. Its web processes run in
// the page sandbox where the system allows (web_process_sandbox.h).
Platform::GObjectPtr<WebKitWebContext> MakeWebContext(int sessionSlot) {
    const auto [base, cache] = WebDataFolders(sessionSlot);
    // Made here, private like the data folder: the engine would create them 0755.
    // A slot's own folders ("small-accounts", then the slot's) are private too.
    bool made = true;
    if (App::IsSmallAccountSlot(sessionSlot)) {
        made = Platform::EnsureOwnerOnlyDirectory(base.parent_path().parent_path()) &&
               Platform::EnsureOwnerOnlyDirectory(base.parent_path());
    }
    made = made && Platform::EnsureOwnerOnlyDirectory(base) &&
           Platform::EnsureOwnerOnlyDirectory(cache);
    if (!made)
        g_warning(
            "the web data folders %s and %s cannot be made (private); cookies and "
            "storage of this tab may not be kept",
            base.c_str(), cache.c_str());
    Platform::GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    Platform::GObjectPtr<WebKitWebContext> context(
        webkit_web_context_new_with_website_data_manager(data.get()));
    WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context.get());
    webkit_cookie_manager_set_persistent_storage(cookies, (base / "cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    EnableWebProcessSandbox(context.get(),
                            {Platform::Bus::EndpointDirectory(), Platform::ProgramDataFolder(),
                             Platform::ProgramConfigFolder()});
    return context;
}

// The hidden login browser's context: the same website data (so the session
// cookie of a sign-in is the tabs' too), its own web processes whose service pages
// get the login bridge (CTest) talking to `frameWindow`.
Platform::GObjectPtr<WebKitWebContext> MakeLoginContext(WebKitWebContext* tabs,
                                                        Platform::HWND frameWindow) {
    Platform::GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(
        webkit_web_context_get_website_data_manager(tabs)));
    EnableWebProcessSandbox(context.get(),
                            {Platform::Bus::EndpointDirectory(), Platform::ProgramDataFolder(),
                             Platform::ProgramConfigFolder()});
    ConfigureScriptBridge(context.get(), frameWindow, BridgeKind::Test);
    return context;
}

gboolean QuitMainLoop_cb(gpointer) {
    UI::GuardCallback("QuitMainLoop_cb", [] {
        if (gtk_main_level() > 0) gtk_main_quit();
    });
    return G_SOURCE_REMOVE;
}

gboolean OnTerminate_cb(gpointer) {
    UI::GuardCallback("OnTerminate_cb", [] { QuitMainLoop_cb(nullptr); });
    return G_SOURCE_CONTINUE;
}

int RunBrowser(App::Core_Instance& instance) {
    // A tab process lives and dies with the main process that started it.
    if (!App::TieToParentProcess(instance.parentPid)) {
        std::fprintf(stderr,
                     "LumobaBox: a tab process runs only for the process that started it "
                     "(named %d, started by %d); ending\n",
                     instance.parentPid, static_cast<int>(::getppid()));
        return 1;
    }
    // The web process finds the bus through this folder, the only one of the
    // user's that its sandbox shows it (set before any thread starts).
    g_setenv(Platform::Bus::kEndpointDirVariable, Platform::Bus::EndpointDirectory().c_str(), TRUE);
    g_setenv("GDK_BACKEND", "x11", TRUE);  // the page is embedded with XEmbed
    if (!gtk_init_check(nullptr, nullptr)) return 0;
    Platform::AttachThreadToMainContext();
    g_unix_signal_add(SIGTERM, OnTerminate_cb, nullptr);
    g_unix_signal_add(SIGINT, OnTerminate_cb, nullptr);

    Platform::GObjectPtr<WebKitWebContext> context = MakeWebContext(instance.sessionSlot);
    if (instance.sessionSlot)
        g_message("tab %d: small-account session %d", instance.tabId, instance.sessionSlot);
    // Pages of the service get window.external, talking to the main frame.
    ConfigureScriptBridge(context.get(), instance.hostWindow, BridgeKind::ExternalCall,
                          instance.tabId);
    // Only the home tab's process signs in to the service.
    Platform::GObjectPtr<WebKitWebContext> loginContext;
    if (instance.tabId == 0) loginContext = MakeLoginContext(context.get(), instance.hostWindow);
    Platform::GObjectPtr<WebKitSettings> settings;
    std::unique_ptr<WebWindowHost> windows;
    WBDownLoadManager downloads(context.get(), [&windows](WebKitWebView* view) {
        const _New_ActiveCoreImpl* core = windows ? windows->FindByView(view) : nullptr;
        return core
                   ? std::optional<DownloadOwner>(DownloadOwner{core->tabId(), core->frameWindow()})
                   : std::nullopt;
    });
    const std::filesystem::path iconFolder =
        instance.folders ? instance.folders->iconFolder : App::CFunC().iconFolder;
    PageIconFetcher icons(iconFolder);
    HungPageWatch::Install();

    WebWindowEnvironment env;
    env.context = context.get();
    env.icons = &icons;
    env.downloads = &downloads;
    env.loginContext = loginContext.get();

    App::BrowserRoleHooks hooks;
    // Before the first web window: the engine features of the browser processes.
    hooks.enableBrowserFeatures = [&] {
        settings = MakeWebViewSettings();
        env.settings = settings.get();
        windows = std::make_unique<WebWindowHost>(env);
    };
    hooks.runLoop = [&] {
        gtk_main();
        HungPageWatch::Shutdown();  // a watchdog waiting for the GTK thread lets go
        windows.reset();            // while the web thread manager still exists
    };
    // Called from the liveness poller's thread.
    hooks.quitLoop = [] { g_idle_add(QuitMainLoop_cb, nullptr); };
    const int rc = App::RunBrowserRole(instance, hooks);
    windows.reset();
    return rc;
}

}  // namespace

void RegisterBrowserRole() { App::Core_Instance::SetRoleRunner(App::RoleBrowser, RunBrowser); }

}  // namespace Lumoba::Web
