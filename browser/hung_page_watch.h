#pragma once
// Connects the browser process's hung-window watchdog to the web views. A view
// counts as hung once WebKit has reported its web process unresponsive (an
// endless script) for kAskAfter without a break, so mere load does not ask. The
// watchdog thread then asks "假死了" (确定/取消) in a panel over that tab's page
// (the view's GtkOverlay); the panel goes by itself when the page answers again.
// On OK that web process is ended; the window then shows its page-gone notice, so
// the tab stays and can be reloaded or closed, and the frame gets copy-data 1009.
// Cancel waits: the question comes back after another kAskAfter.
//
// The terminate step answers false on purpose: the window lives on, so its web
// thread must stay registered (the watchdog unregisters threads whose work ended).
#include <chrono>
#include <functional>
#include <string>

#include "app/core_prevent_disater.h"
#include "platform/window_types.h"

typedef struct _WebKitWebView WebKitWebView;

namespace Lumoba::Web {

class HungPageWatch {
  public:
    // Runs on the GTK thread; true for OK. The default asks in the page.
    using Confirm = std::function<bool(const App::WatchEntry&)>;

    // How long a page must stay unresponsive before the user is asked.
    static constexpr std::chrono::milliseconds kAskAfter{10'000};

    // Installs the hooks on _Core_PreventDisater (call on the GTK thread).
    static void Install(Confirm confirm = {}, std::chrono::milliseconds askAfter = kAskAfter);
    // Releases a watchdog thread that waits for the GTK thread; call when the GTK
    // loop has ended, before the watchdog is stopped.
    static void Shutdown();

    // Watches `view` of web window `window` (GTK thread).
    static void Add(Platform::HWND window, int tabId, std::uint64_t thread, WebKitWebView* view,
                    const std::string& text);
    static void Remove(Platform::HWND window);

    // The question shown over the page of `window` (GTK thread), and answering it
    // as its buttons do.
    static bool IsAsking(Platform::HWND window);
    static void Answer(Platform::HWND window, bool ok);
};

}  // namespace Lumoba::Web
