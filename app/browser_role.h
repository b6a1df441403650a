#pragma once
// The browser role's sequence, with the window-system steps supplied by the
// layers that own them: start the watchdog, set up the web thread manager,
// create the first web thread, then serve the GUI loop until the main process is
// gone or no web thread is left (checked every second on a poller thread).
#include <chrono>
#include <functional>

namespace Lumoba::App {

class Core_Instance;

struct BrowserRoleHooks {
    std::function<void()> enableBrowserFeatures;  // process-level page engine switches
    std::function<void()> createBridge;           // the scripting bridge for the frame window
    std::function<void()> releaseBridge;
    // Runs the GUI loop until quitLoop is called (from another thread).
    std::function<void()> runLoop;
    std::function<void()> quitLoop;
};

// Returns 0. Without runLoop/quitLoop the calling thread waits for the poller.
int RunBrowserRole(Core_Instance& instance, const BrowserRoleHooks& hooks,
                   std::chrono::milliseconds pollInterval = std::chrono::milliseconds(1000));

}  // namespace Lumoba::App
