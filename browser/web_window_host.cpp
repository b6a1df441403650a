/*
 * Keeps the web core windows the web thread manager asks for, keyed by handle, and frees destroyed
 * ones in one idle pass. The destructor unhooks the factory and drops any pending pass before
 * freeing the rest, since both capture this host.
 */
#include "browser/web_window_host.h"

#include "ui/callback_guard.h"

namespace Lumoba::Web {

WebWindowHost::WebWindowHost(const WebWindowEnvironment& env) : env_(env) {
    App::Core_WebThreadMgr::SetWebWindowFactory(
        [this](App::WebThreadHandle handle, const App::WebThreadParam& param) {
            auto core = std::make_unique<_New_ActiveCoreImpl>(param, env_, handle);
            // A destroyed window is freed from an idle callback: it may be
            // destroyed from inside one of its own handlers.
            core->onDestroyed = [this] {
                if (!reapSource_) reapSource_ = g_idle_add(reap_cb, this);
            };
            // A window that fails to create is freed here and never stored.
            if (!core->Create()) return false;
            windows_[handle] = std::move(core);
            return true;
        });
}

WebWindowHost::~WebWindowHost() {
    App::Core_WebThreadMgr::SetWebWindowFactory(nullptr);
    if (reapSource_) g_source_remove(reapSource_);
    windows_.clear();
}

gboolean WebWindowHost::reap_cb(gpointer self) {
    auto* host = static_cast<WebWindowHost*>(self);
    // Cleared first, so a window destroyed during this pass schedules another one.
    host->reapSource_ = 0;
    UI::GuardCallback("WebWindowHost::reap_cb", [host] {
        std::erase_if(host->windows_, [](const auto& entry) {
            return entry.second->window() == 0 || !entry.second->view();
        });
    });
    return G_SOURCE_REMOVE;
}

_New_ActiveCoreImpl* WebWindowHost::Find(int tabId) const {
    for (const auto& [handle, core] : windows_) {
        // Windows without a view are skipped, so a destroyed window still awaiting the reap is
        // never returned.
        if (core->tabId() == tabId && core->view()) return core.get();
    }
    return nullptr;
}

_New_ActiveCoreImpl* WebWindowHost::FindByView(WebKitWebView* view) const {
    for (const auto& [handle, core] : windows_) {
        // A null view matches nothing, not even a window whose view is gone.
        if (view && core->view() == view) return core.get();
    }
    return nullptr;
}

}  // namespace Lumoba::Web
