/*
 * Runs the browser role. It starts the watchdog, points the web thread manager and client call
 * singletons at the host window, and creates the first web thread. It then blocks until the poller
 * reports the end, and finally releases the bridge and destroys the watchdog and manager.
 */
#include "app/browser_role.h"

#include <condition_variable>
#include <mutex>

#include "app/core_client_call.h"
#include "app/core_instance.h"
#include "app/core_prevent_disater.h"
#include "app/core_web_thread_mgr.h"
#include "app/liveness_poller.h"

namespace Lumoba::App {

int RunBrowserRole(Core_Instance& instance, const BrowserRoleHooks& hooks,
                   std::chrono::milliseconds pollInterval) {
    _Core_PreventDisater* watchdog = _Core_PreventDisater::GetInstance();
    watchdog->frameWindow = instance.hostWindow;
    watchdog->Start();

    Core_WebThreadMgr* mgr = Core_WebThreadMgr::GetInstance();
    mgr->hInstance = instance.hInstance;
    mgr->frameWindow = instance.hostWindow;

    if (hooks.enableBrowserFeatures) hooks.enableBrowserFeatures();
    Core_ClientCall::GetInstance()->frameWindow = instance.hostWindow;
    if (hooks.createBridge) hooks.createBridge();

    mgr->CreateWebThread(instance.tabId, instance.startUrl, 0, -1, instance.extraArg,
                         instance.hasCredentials, instance.credentials);

    std::mutex mutex;
    std::condition_variable done;
    bool gone = false;
    {
        // The poller's callback sets gone under the mutex before notifying, so the wait below
        // cannot miss it, and it also asks the GUI loop to quit.
        LivenessPoller poller(
            instance.parentPid, [mgr] { return mgr->WebThreadCount(); },
            [&] {
                {
                    std::lock_guard guard(mutex);
                    gone = true;
                }
                done.notify_all();
                if (hooks.quitLoop) hooks.quitLoop();
            },
            pollInterval);
        if (hooks.runLoop) {
            hooks.runLoop();
        } else {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return gone; });
        }
    }

    // The poller lives only in the block above, so it is destroyed before the bridge and
    // singletons go.
    if (hooks.releaseBridge) hooks.releaseBridge();
    _Core_PreventDisater::Destroy();
    Core_WebThreadMgr::Destroy();
    return 0;
}

}  // namespace Lumoba::App
