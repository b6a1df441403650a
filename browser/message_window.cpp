#include "browser/message_window.h"

#include <glib.h>

#include <exception>

#include "dialogs/c_msg_invite_dlg.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "ui/control.h"

namespace Lumoba::Web {

namespace P = Protocol;

namespace {

// The web view of a message window, kept on the window's GTK object so that it
// goes with the window.
constexpr const char* kViewKey = "lumoba-message-view";

bool FrameSaysSignedIn(Platform::HWND frame) {
    Platform::LRESULT answer = 0;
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
            auto* dialog = Dialog::CMsgInviteDlg::Existing();
            if (!dialog || !host) return;
            GObject* window = G_OBJECT(dialog->GetGtkWindow());
            auto* view = static_cast<WebKitWebView*>(g_object_get_data(window, kViewKey));
            if (!view) {
                // Owned by the window's widget tree from here on.
                view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                    "settings", settings, nullptr));
                dialog->AttachNative(host, GTK_WIDGET(view));
                gtk_widget_show(GTK_WIDGET(view));
                g_object_set_data(window, kViewKey, view);
            }
            webkit_web_view_load_uri(view, address.c_str());
        });
    try {
        Dialog::CMsgInviteDlg::Open(url);
    } catch (const std::exception& e) {
        g_warning("messages window: %s", e.what());
    }
}

}  // namespace Lumoba::Web
