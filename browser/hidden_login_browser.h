#pragma once
// The hidden login browser of the home tab: a WebKitWebView in an offscreen window
// (never on screen) that signs the user in to the service and out again. It loads
// the service's sign-in or sign-out page, runs the request's script once the page
// has loaded, and acknowledges with message 0x513 (wParam 0) after every completed
// document:
//   - to the request's reply window, once, with lParam 1 when the script ran in the
//     service's page and 0 when it could not (the page failed to load, or the load
//     ended outside the service);
//   - with no reply window, to the owner (the main frame), lParam 1 when a script
//     ran and 0 when there was none to run (the answer page after a submit).
// The outcome itself comes from the service's pages, which call window.external
// ("LoginInSuccess", "LoginInError", "LoginOut") on the bridge of this view's web
// context. A new request replaces the script and reply window of an unfinished one.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::Web {

class HiddenLoginBrowser {
  public:
    // `context` carries the login pages' bridge (CTest) talking to `owner`.
    HiddenLoginBrowser(WebKitWebContext* context, Platform::HWND owner);
    ~HiddenLoginBrowser();
    HiddenLoginBrowser(const HiddenLoginBrowser&) = delete;
    HiddenLoginBrowser& operator=(const HiddenLoginBrowser&) = delete;

    // Loads `url` and runs `script` in it once it has loaded.
    void Load(const std::string& url, std::string script, Platform::HWND replyWindow);

    WebKitWebView* view() const { return view_; }
    bool HasPendingScript() const { return !pendingScript_.empty(); }

  private:
    void OnLoadStarted();
    void OnLoadFinished();
    void OnLoadFailed(const GError* error);
    void OnWebProcessGone();
    // Sends 0x513 to the reply window (then forgotten) or, without one, the owner.
    void Acknowledge(bool carriedOut);

    static void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                   gpointer self);
    static void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason,
                                          gpointer self);

    Platform::HWND owner_;
    GtkWidget* window_ = nullptr;  // the offscreen window; owns the view
    WebKitWebView* view_ = nullptr;
    std::string pendingScript_;
    Platform::HWND replyWindow_ = 0;
    bool awaitingStart_ = false;  // a request's page was asked for and has not started
    bool loadFailed_ = false;     // the current load failed; its end only acknowledges
    bool loadReplaced_ = false;   // the current load was cancelled by a newer one
};

}  // namespace Lumoba::Web
