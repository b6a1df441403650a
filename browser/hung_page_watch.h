#pragma once
// Connects the browser process's hung-window watchdog to the web views. A view
// counts as hung while WebKit reports its web process unresponsive (an endless
// script). The watchdog thread asks the user with "假死了" (OK/Cancel) on the GTK
// thread and, on OK, ends that web process; the window then shows its page-gone
// notice, so the tab stays and can be reloaded or closed, and the frame gets
// copy-data 1009.
//
// The terminate step answers false on purpose: the window lives on, so its web
// thread must stay registered (the watchdog unregisters threads whose work ended).
#include <functional>

#include "app/core_prevent_disater.h"
#include "platform/window_types.h"

typedef struct _WebKitWebView WebKitWebView;

namespace Lumoba::Web {

class HungPageWatch {
  public:
    // Runs on the GTK thread; true for OK. The default shows the dialog.
    using Confirm = std::function<bool(const App::WatchEntry&)>;

    // Installs the hooks on _Core_PreventDisater (call on the GTK thread).
    static void Install(Confirm confirm = {});
    // Releases a watchdog thread that waits for the GTK thread; call when the GTK
    // loop has ended, before the watchdog is stopped.
    static void Shutdown();

    // Watches `view` of web window `window` (GTK thread).
    static void Add(Platform::HWND window, int tabId, std::uint64_t thread, WebKitWebView* view,
                    const std::string& text);
    static void Remove(Platform::HWND window);
};

}  // namespace Lumoba::Web
