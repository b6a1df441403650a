/*
 * Keeps the registry of web threads: each handle maps to a WebThreadParam holding tab id, URL,
 * window and optional login data, guarded by lock. CreateWebThread registers a record and then
 * calls the global window factory, and the built window later records itself through
 * SetWebThreadWindow. The gear functions use entry points from a loaded library: the first
 * SetGearRate hooks one tab's window, and each rate change is announced to every other tab through
 * the frame notifier.
 */
#include "app/core_web_thread_mgr.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::App {

namespace {

// Function-local statics: the factory is shared by all instances and set before or apart from any
// manager.
std::mutex& FactoryMutex() {
    static std::mutex m;
    return m;
}

Core_WebThreadMgr::WebWindowFactory& Factory() {
    static Core_WebThreadMgr::WebWindowFactory factory;
    return factory;
}

}  // namespace

void Core_WebThreadMgr::SetWebWindowFactory(WebWindowFactory factory) {
    std::lock_guard guard(FactoryMutex());
    Factory() = std::move(factory);
}

// The frame answers 0x4ED at once; a frame that does not answer within this
// bound is given up on.
constexpr Platform::UINT kFrameNotifyTimeoutMs = 2000;

Core_WebThreadMgr::Core_WebThreadMgr()
    : gear_(GearLibrary::Load(GearLibrary::DefaultPath())),
      notifyFrame_(
          [](Platform::HWND frame, Platform::UINT msg, Platform::WPARAM w, Platform::LPARAM l) {
              Platform::LRESULT ignored = 0;
              // With SMTO_ABORTIFHUNG and the 2000 ms bound, a hung frame cannot stall a gear
              // change; the reply is discarded.
              Platform::SendMessageTimeout(frame, msg, w, l, Platform::SMTO_ABORTIFHUNG,
                                           kFrameNotifyTimeoutMs, &ignored);
          }) {}

Core_WebThreadMgr::~Core_WebThreadMgr() {
    // The hook stays in place only while hooked is set, so it is removed before the library object
    // is destroyed.
    if (hooked && gear_.entries().doUnHook) gear_.entries().doUnHook();
    std::lock_guard guard(lock);
    threads.clear();
}

void Core_WebThreadMgr::UseGearLibrary(GearLibrary library) { gear_ = std::move(library); }

void Core_WebThreadMgr::SetFrameNotifier(FrameNotifier notifier) {
    notifyFrame_ = std::move(notifier);
}

int Core_WebThreadMgr::SetGearRate(int tabId, float newRate) {
    const GearEntryPoints& entries = gear_.entries();
    if (!gear_.loaded() || !entries.doHook || !entries.setRate) return 0;
    // A rate of 0 would stop the pages' clocks and a negative one run them back.
    if (!std::isfinite(newRate) || newRate <= 0.0f) return 0;
    Platform::HWND window = 0;
    {
        std::lock_guard guard(lock);
        // The first record with this tab id is used; its window stays 0 until the window has
        // called SetWebThreadWindow, and then nothing is changed.
        for (const auto& [handle, param] : threads) {
            if (param->tabId == tabId) {
                window = param->window;
                break;
            }
        }
    }
    if (!window) return 0;
    // Only the first successful call hooks a window. Later calls for other tabs only change the
    // rate on that same hook.
    if (!hooked) {
        entries.doHook(window);
        hooked = 1;
    }
    entries.setRate(newRate);
    rate = newRate;
    NotifyOtherTabs(tabId);
    return 1;
}

int Core_WebThreadMgr::ResetGear(int tabId) {
    const GearEntryPoints& entries = gear_.entries();
    if (!gear_.loaded() || !entries.doUnHook || !entries.setRate) return 0;
    if (hooked) {
        // The rate goes back to 1.0 before unhooking, so pages are not left at the old rate. The
        // other tabs are notified and 1 is returned even when nothing was hooked.
        entries.setRate(1.0f);
        entries.doUnHook();
        hooked = 0;
        rate = 1.0f;
    }
    NotifyOtherTabs(tabId);
    return 1;
}

void Core_WebThreadMgr::NotifyOtherTabs(int tabId) {
    std::vector<int> others;
    {
        std::lock_guard guard(lock);
        // For example, with tabs 3, 5 and 7 and tabId 5, two messages go out: wParam 3 and wParam
        // 7, each with lParam 5.
        for (const auto& [handle, param] : threads)
            if (param->tabId != tabId) others.push_back(param->tabId);
    }
    // Sent outside the lock: the frame may call back into this process.
    for (int other : others)
        if (notifyFrame_)
            notifyFrame_(frameWindow, Protocol::WM_LUMOBA_GEAR_INHERIT,
                         static_cast<Platform::WPARAM>(other), tabId);
}

bool Core_WebThreadMgr::CreateWebThread(int tabId, std::string url, Platform::HWND parentWindow,
                                        int displayIndex, std::string extraArg, bool hasCredentials,
                                        std::map<std::string, std::string> credentials) {
    auto param = std::make_unique<WebThreadParam>();
    if (hasCredentials) {
        auto login = std::make_unique<LoginInfo>();
        using Text = char16_t(LoginInfo::*)[LoginInfo::kFieldUnits];
        const std::pair<const char*, Text> fields[] = {{"userName", &LoginInfo::userName},
                                                       {"passWd", &LoginInfo::passWd},
                                                       {"userNameId", &LoginInfo::userNameId},
                                                       {"passWdId", &LoginInfo::passWdId}};
        std::size_t copied = 0;
        for (const auto& [key, member] : fields) {
            auto it = credentials.find(key);
            // For example, with userName and passWd present but userNameId missing, two fields are
            // copied, passWdId is skipped even if present, and complete is not set.
            if (it == credentials.end()) break;  // copying stops at the first missing key
            LoginInfo::SetText((*login).*member, it->second);
            ++copied;
        }
        if (copied == std::size(fields)) login->complete = 1;
        param->loginInfo = std::move(login);
        param->hasLogin = true;
    }
    param->tabId = tabId;
    param->extraArg = std::move(extraArg);
    param->url = std::move(url);
    // A parentWindow of 0 falls back to the frame window.
    param->parentWindow = parentWindow ? parentWindow : frameWindow;
    param->displayIndex = displayIndex;

    // The factory gets a copy taken before the record moves into the map, so it reads nothing that
    // other threads can change.
    WebThreadParam copy = *param;
    WebThreadHandle handle;
    {
        std::lock_guard guard(lock);
        // Handles come from a counter and are not reused, so two records with the same tab id
        // still get distinct keys.
        handle = nextHandle_++;
        threads.emplace(handle, std::move(param));
    }
    // The factory runs outside the lock: the window it builds registers itself
    // with SetWebThreadWindow.
    WebWindowFactory factory;
    {
        std::lock_guard guard(FactoryMutex());
        factory = Factory();
    }
    // Without a factory the thread stays registered with no window, as when a
    // web window cannot be created.
    if (factory && !factory(handle, copy)) {
        std::lock_guard guard(lock);
        threads.erase(handle);
        return false;
    }
    return true;
}

void Core_WebThreadMgr::RemoveWebThread(int tabId) {
    // removed is declared before the guard, so it is destroyed after the guard releases lock.
    std::unique_ptr<WebThreadParam> removed;  // freed outside the lock
    std::lock_guard guard(lock);
    // Only the first record with the tab id is removed, and an unknown id changes nothing.
    for (auto it = threads.begin(); it != threads.end(); ++it) {
        if (it->second->tabId == tabId) {
            removed = std::move(it->second);
            threads.erase(it);
            return;
        }
    }
}

bool Core_WebThreadMgr::ChangeWebThreadTab(int fromTabId, int toTabId) {
    std::lock_guard guard(lock);
    for (auto& [handle, param] : threads) {
        if (param->tabId == fromTabId) {
            param->tabId = toTabId;
            return true;
        }
    }
    return false;
}

// A tab id with no record is ignored.
void Core_WebThreadMgr::SetWebThreadWindow(int tabId, Platform::HWND window) {
    std::lock_guard guard(lock);
    for (auto& [handle, param] : threads) {
        if (param->tabId == tabId) {
            param->window = window;
            return;
        }
    }
}

std::size_t Core_WebThreadMgr::WebThreadCount() const {
    std::lock_guard guard(lock);
    return threads.size();
}

std::optional<WebThreadParam> Core_WebThreadMgr::FindWebThread(int tabId) const {
    std::lock_guard guard(lock);
    for (const auto& [handle, param] : threads) {
        // Returns a copy, so the caller holds no reference into the guarded map.
        if (param->tabId == tabId) return *param;
    }
    return std::nullopt;
}

}  // namespace Lumoba::App
