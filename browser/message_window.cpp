/*
 * Opens the messages window only after asking the frame, by a copy-data query with a timeout,
 * whether somebody is signed in; a failed or zero answer posts the frame its show-login message
 * instead. For a signed-in user it installs the dialog's navigate hook. On first use the hook
 * gives the dialog's host control a web view of the shared context and settings, and on every call
 * it loads the address into that view. The dialog is then opened with the URL, and any exception
 * it throws is only logged.
 */
#include "browser/message_window.h"

#include <glib.h>

#include <exception>

#include "browser/view_expose.h"
#include "dialogs/c_msg_invite_dlg.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "ui/control.h"

namespace Lumoba::Web {

namespace P = Protocol;

namespace {

bool FrameSaysSignedIn(Platform::HWND frame) {
    Platform::LRESULT answer = 0;
    // With SMTO_ABORTIFHUNG and the timeout, a hung frame cannot block this thread; a failed send
    // counts as nobody signed in.
    if (!Platform::SendCopyDataTimeout(frame, P::CD_IS_LOGGED_IN, 0, std::string_view(),
                                       Platform::SMTO_ABORTIFHUNG, kSignedInQueryTimeoutMs,
                                       &answer)) {
        g_warning("messages window: the frame did not say whether somebody is signed in");
        return false;
    }
    return answer != 0;
}

}  // namespace

void ShowMessageWindow(WebKitWebContext* context, WebKitSettings* settings, Platform::HWND frame,
                       const std::string& url) {
    if (!context) return;
    if (!FrameSaysSignedIn(frame)) {
        Platform::PostMessage(frame, P::WM_LUMOBA_SHOW_LOGIN, 0, 0);
        return;
    }
    Dialog::CMsgInviteDlg::SetNavigate(
        [context, settings](UI::Control* host, const std::string& address) {
            if (!host) return;
            // The "MyWeb" control keeps its web view placed over itself; the view goes
            // with the window.
            auto* view = reinterpret_cast<WebKitWebView*>(host->GetNativeWidget());
            // The view is created once per host and reused for every later address.
            if (!view) {
                view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                    "settings", settings, nullptr));
                RedrawWholeViewOnExpose(GTK_WIDGET(view));
                gtk_widget_show(GTK_WIDGET(view));
                host->SetNativeWidget(GTK_WIDGET(view));
            }
            g_debug("messages window: showing %s", address.c_str());
            webkit_web_view_load_uri(view, address.c_str());
        });
    try {
        Dialog::CMsgInviteDlg::Open(url);
    } catch (const std::exception& e) {
        g_warning("messages window: %s", e.what());
    }
}

}  // namespace Lumoba::Web
