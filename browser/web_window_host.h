#pragma once
// Owns the web core windows of a browser process: it is the web thread manager's
// window factory (every CreateWebThread builds a _New_ActiveCoreImpl here) and
// frees a window once it has been destroyed.
#include <map>
#include <memory>

#include "app/core_web_thread_mgr.h"
#include "browser/active_core_impl.h"
#include "browser/web_window_environment.h"

namespace Lumoba::Web {

class WebWindowHost {
  public:
    // Installs itself as the web window factory (GTK thread).
    explicit WebWindowHost(const WebWindowEnvironment& env);
    // Destroys the remaining windows and removes the factory.
    ~WebWindowHost();
    WebWindowHost(const WebWindowHost&) = delete;
    WebWindowHost& operator=(const WebWindowHost&) = delete;

    // The live window of `tabId` (the first made), or nullptr.
    _New_ActiveCoreImpl* Find(int tabId) const;
    // The live window showing `view`, or nullptr.
    _New_ActiveCoreImpl* FindByView(WebKitWebView* view) const;
    std::size_t size() const { return windows_.size(); }

  private:
    static gboolean reap_cb(gpointer self);

    WebWindowEnvironment env_;
    std::map<App::WebThreadHandle, std::unique_ptr<_New_ActiveCoreImpl>> windows_;
    guint reapSource_ = 0;
};

}  // namespace Lumoba::Web
