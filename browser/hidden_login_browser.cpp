#include "browser/hidden_login_browser.h"

#include "platform/gobject_ptr.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "service/service_endpoints.h"
#include "ui/callback_guard.h"

namespace Lumoba::Web {

namespace P = Protocol;

namespace {

// The dialog answers 0x513 at once (ReplyMessage); a dialog that does not is not
// waited for longer than this.
constexpr Platform::UINT kAcknowledgeTimeoutMs = 2000;

void ScriptDone_cb(GObject* view, GAsyncResult* result, gpointer) {
    UI::GuardCallback("HiddenLoginBrowser ScriptDone_cb", [view, result] {
        g_autoptr(GError) error = nullptr;
        const Platform::GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
        // The engine's message may quote the script, which holds the password: only
        // the fact is logged. The page reports the outcome of the sign-in itself.
        if (error) g_message("hidden login browser: the request's script failed in the page");
    });
}

}  // namespace

HiddenLoginBrowser::HiddenLoginBrowser(WebKitWebContext* context, Platform::HWND owner)
    : owner_(owner) {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    // An offscreen window lays the page out like a shown one but never maps a window.
    window_ = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 480, 360);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(load_failed_cb), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);
    gtk_widget_show_all(window_);
}

HiddenLoginBrowser::~HiddenLoginBrowser() {
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    if (window_) gtk_widget_destroy(window_);
}

void HiddenLoginBrowser::Load(const std::string& url, std::string script,
                              Platform::HWND replyWindow) {
    pendingScript_ = std::move(script);
    replyWindow_ = replyWindow;
    awaitingStart_ = true;
    g_debug("hidden login browser: request taken, loading the service's page");
    webkit_web_view_load_uri(view_, url.c_str());
}

void HiddenLoginBrowser::Acknowledge(bool carriedOut) {
    const Platform::HWND to = replyWindow_ ? replyWindow_ : owner_;
    replyWindow_ = 0;
    if (!to) return;
    Platform::LRESULT ignored = 0;
    if (!Platform::SendMessageTimeout(to, P::WM_LUMOBA_LOGIN_REQUEST_DONE, 0, carriedOut ? 1 : 0,
                                      Platform::SMTO_ABORTIFHUNG, kAcknowledgeTimeoutMs,
                                      &ignored)) {
        g_message("hidden login browser: window %llu did not take the acknowledgement",
                  static_cast<unsigned long long>(to));
    }
}

void HiddenLoginBrowser::OnLoadStarted() {
    awaitingStart_ = false;
    loadFailed_ = false;
    loadReplaced_ = false;
}

void HiddenLoginBrowser::OnLoadFinished() {
    if (loadReplaced_ || awaitingStart_) {
        // The end of a document from before the request (cancelled by it, or done
        // just before its page started): the request's own page carries on.
        loadReplaced_ = false;
        loadFailed_ = false;
        return;
    }
    std::string script = std::move(pendingScript_);
    pendingScript_.clear();
    if (loadFailed_) {
        loadFailed_ = false;
        if (!script.empty()) g_message("hidden login browser: the page did not load");
        Acknowledge(false);
        return;
    }
    if (script.empty()) {
        Acknowledge(false);
        return;
    }
    // The script (with the password) runs only in a page of the service: a sign-in
    // page that sent the browser elsewhere does not get it.
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri || !Service::IsServiceOrigin(uri)) {
        g_message("hidden login browser: the page left the service; the request is dropped");
        Acknowledge(false);
        return;
    }
    g_debug("hidden login browser: page loaded, the request's script runs");
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, ScriptDone_cb, nullptr);
    Acknowledge(true);
}

void HiddenLoginBrowser::OnLoadFailed(const GError* error) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        loadReplaced_ = true;
        return;
    }
    loadFailed_ = true;
}

void HiddenLoginBrowser::OnWebProcessGone() {
    g_message("hidden login browser: its web process ended");
    loadReplaced_ = false;
    loadFailed_ = false;
    awaitingStart_ = false;
    if (pendingScript_.empty() && !replyWindow_) return;
    pendingScript_.clear();
    Acknowledge(false);
}

void HiddenLoginBrowser::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
    auto* browser = static_cast<HiddenLoginBrowser*>(self);
    UI::GuardCallback("HiddenLoginBrowser::load_changed_cb", [browser, event] {
        if (event == WEBKIT_LOAD_STARTED)
            browser->OnLoadStarted();
        else
            browser->OnLoadFinished();
    });
}

gboolean HiddenLoginBrowser::load_failed_cb(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                            gpointer self) {
    auto* browser = static_cast<HiddenLoginBrowser*>(self);
    UI::GuardCallback("HiddenLoginBrowser::load_failed_cb",
                      [browser, error] { browser->OnLoadFailed(error); });
    return TRUE;  // no error page: nobody sees this view
}

void HiddenLoginBrowser::web_process_terminated_cb(WebKitWebView*,
                                                   WebKitWebProcessTerminationReason,
                                                   gpointer self) {
    auto* browser = static_cast<HiddenLoginBrowser*>(self);
    UI::GuardCallback("HiddenLoginBrowser::web_process_terminated_cb",
                      [browser] { browser->OnWebProcessGone(); });
}

}  // namespace Lumoba::Web
