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

    Core_WebThreadMgr() = default;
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

    int timerId = -1;
    void* hInstance = nullptr;
    Platform::HWND frameWindow = 0;
    // Speed gear state of the process.
    int hooked = 0;
    float rate = 1.0f;

  private:
    mutable std::mutex lock;
    std::map<WebThreadHandle, std::unique_ptr<WebThreadParam>> threads;
    WebThreadHandle nextHandle_ = 1;
};

}  // namespace Lumoba::App
