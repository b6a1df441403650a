#include "app/core_web_thread_mgr.h"

#include <utility>

namespace Lumoba::App {

namespace {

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

Core_WebThreadMgr::~Core_WebThreadMgr() {
    std::lock_guard guard(lock);
    threads.clear();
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
    param->parentWindow = parentWindow ? parentWindow : frameWindow;
    param->displayIndex = displayIndex;

    WebThreadParam copy = *param;
    WebThreadHandle handle;
    {
        std::lock_guard guard(lock);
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
    std::unique_ptr<WebThreadParam> removed;  // freed outside the lock
    std::lock_guard guard(lock);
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
        if (param->tabId == tabId) return *param;
    }
    return std::nullopt;
}

}  // namespace Lumoba::App
