#pragma once
// The hung-window watchdog of a browser process. Every 500 ms it looks at the
// watched web windows; for one that no longer responds it asks the user whether
// to end it, ends it, unregisters its web thread and tells the main frame
// (copy-data 1009 with the entry's text). The browser layer adds an entry for
// each web window it shows (HungPageWatch::Add) and supplies, through Hooks, how
// a window is judged, asked about and ended.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/sing_template_class.h"
#include "platform/window_types.h"

namespace Lumoba::App {

struct WatchEntry {
    int tabId = 0;
    std::uint64_t thread = 0;  // the web thread's handle
    int value = 0;
    std::string text;
    Platform::HWND window = 0;
};

class _Core_PreventDisater : public SingTemplateClass<_Core_PreventDisater> {
  public:
    struct Hooks {
        std::function<bool(const WatchEntry&)> isHung;     // the window does not respond
        std::function<bool(const WatchEntry&)> confirm;    // the user chose OK on "假死了"
        std::function<bool(const WatchEntry&)> terminate;  // ended the window's work
        // Tells the main frame; the default sends copy-data 1009 to `frameWindow`.
        std::function<void(const WatchEntry&)> report;
    };

    _Core_PreventDisater();
    ~_Core_PreventDisater() override;

    void SetHooks(Hooks hooks);
    void AddWatch(WatchEntry entry);
    // Starts the loop on a thread of its own; a second call does nothing.
    void Start(std::chrono::milliseconds period = std::chrono::milliseconds(500));
    // Ends the loop and joins its thread.
    void Stop();
    // One pass over the watched windows (the loop's body).
    void CheckOnce();

    bool running = true;
    Platform::HWND frameWindow = 0;

  private:
    std::mutex lock_;
    std::vector<WatchEntry> watches_;
    Hooks hooks_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace Lumoba::App
