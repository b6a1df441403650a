#pragma once
// The web threads of a browser process. A web thread is a logical thread: each
// web window has its own message queue, but all windows of the process live on
// its GTK main loop. Creating a web thread records its parameters and asks the
// registered web window factory (provided by the browser layer) to build the
// window; the process lives while at least one web thread is registered.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/gear_library.h"
#include "app/sing_template_class.h"
#include "app/web_thread_param.h"
#include "platform/window_types.h"

namespace Lumoba::App {

// Names one web thread; handles grow with every creation, so handle order is
// creation order.
using WebThreadHandle = std::uint64_t;

class Core_WebThreadMgr : public SingTemplateClass<Core_WebThreadMgr> {
  public:
    // Builds the web window of a new web thread (on the GUI thread, now or later).
    // It gets a copy of the parameters; false means the thread could not be
    // started, and CreateWebThread then unregisters it again.
    using WebWindowFactory = std::function<bool(WebThreadHandle, const WebThreadParam&)>;
    static void SetWebWindowFactory(WebWindowFactory factory);

    // Loads the speed-gear library from the program folder (GearLibrary::DefaultPath).
    Core_WebThreadMgr();
    ~Core_WebThreadMgr() override;

    // Registers a web thread for `tabId` and starts its window. With
    // `hasCredentials`, the values of "userName", "passWd", "userNameId",
    // "passWdId" are copied in that order up to the first missing key; `complete`
    // is set only when all four were present. A `parentWindow` of 0 means
    // `frameWindow`. False when the factory refuses; nothing stays registered then.
    bool CreateWebThread(int tabId, std::string url, Platform::HWND parentWindow, int displayIndex,
                         std::string extraArg, bool hasCredentials,
                         std::map<std::string, std::string> credentials);
    // Unregisters the first web thread (in handle order) of `tabId`; none: no change.
    void RemoveWebThread(int tabId);
    // Moves the first web thread (in handle order) of `fromTabId` to `toTabId`;
    // false when there is none.
    bool ChangeWebThreadTab(int fromTabId, int toTabId);
    // Stores the window of the first web thread (in handle order) of `tabId`.
    void SetWebThreadWindow(int tabId, Platform::HWND window);
    // The number of registered web threads.
    std::size_t WebThreadCount() const;
    // A copy of the first web thread's parameters for `tabId`.
    std::optional<WebThreadParam> FindWebThread(int tabId) const;

    // Speed gear. SetGearRate hooks the process on the first rate (DoHook with
    // the tab's web window), then sets the rate; a rate that is not above 0 or not
    // finite is refused. ResetGear returns the process to real time. Both tell the
    // frame (0x4ED) that every other tab of the process now runs with the gear of
    // `tabId`. 1 when applied, 0 when the library, an entry point or the tab's
    // window is missing.
    int SetGearRate(int tabId, float newRate);
    int ResetGear(int tabId);
    // Replaces the gear library (tests) and the sender of 0x4ED to the frame.
    void UseGearLibrary(GearLibrary library);
    using FrameNotifier =
        std::function<void(Platform::HWND, Platform::UINT, Platform::WPARAM, Platform::LPARAM)>;
    void SetFrameNotifier(FrameNotifier notifier);

    int timerId = -1;
    void* hInstance = nullptr;
    Platform::HWND frameWindow = 0;
    // Speed gear state of the process.
    int hooked = 0;
    float rate = 1.0f;

  private:
    void NotifyOtherTabs(int tabId);

    GearLibrary gear_;
    FrameNotifier notifyFrame_;
    mutable std::mutex lock;
    std::map<WebThreadHandle, std::unique_ptr<WebThreadParam>> threads;
    WebThreadHandle nextHandle_ = 1;
};

}  // namespace Lumoba::App
