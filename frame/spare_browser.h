#pragma once
// One browser process started ahead of need. Starting a tab's process costs most
// of a new tab's wait (the program and the page engine start up); the spare has
// done that already, so the next ordinary tab is handed to it and only its page
// has to load. A new spare is started a little later, when the machine is idle.
#include <glib.h>

#include <functional>
#include <string>

#include "platform/window_types.h"

namespace Lumoba::Frame {

class SpareBrowser {
  public:
    // `start` starts a browser process for (url, tab id); the spare uses it with an
    // empty address and the spare tab id.
    using StartProcess = std::function<bool(const std::string& url, int tabId)>;

    explicit SpareBrowser(StartProcess start);
    ~SpareBrowser();
    SpareBrowser(const SpareBrowser&) = delete;
    SpareBrowser& operator=(const SpareBrowser&) = delete;

    // Starts a spare after `delayMs` unless one exists or is starting.
    void PrepareSoon(unsigned delayMs = 400);
    // The spare's web window registered (message 1225 with the spare tab id).
    void OnRegistered(Platform::HWND web);
    // Hands tab `tabId` with `url` to the spare; false when there is no spare
    // ready (the caller then starts a process of its own).
    bool Adopt(int tabId, const std::string& url);
    // Ends the spare (the main window closes).
    void Close();

    bool ready() const { return window_ != 0; }

  private:
    static gboolean prepare_cb(gpointer self);

    StartProcess start_;
    Platform::HWND window_ = 0;
    bool starting_ = false;
    guint timer_ = 0;
};

}  // namespace Lumoba::Frame
