#include "browser/active_core_impl.h"

#include <gtk/gtkx.h>

#include <cstdio>
#include <cstring>

#include "app/core_web_thread_mgr.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Web {

using namespace Platform;
namespace P = Protocol;

_New_ActiveCoreImpl::_New_ActiveCoreImpl(const App::WebThreadParam& param,
                                         WebKitWebContext* context)
    : tabId_(param.tabId),
      url_(param.url),
      extraArg_(param.extraArg),
      parentWindow_(param.parentWindow),
      displayIndex_(param.displayIndex),
      context_(context) {}

_New_ActiveCoreImpl::~_New_ActiveCoreImpl() { Destroy(); }

bool _New_ActiveCoreImpl::Create() {
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    if (!view_) return false;
    plug_ = gtk_plug_new(0);
    gtk_container_add(GTK_CONTAINER(plug_), GTK_WIDGET(view_));
    g_signal_connect(plug_, "destroy", G_CALLBACK(plug_destroyed_cb), this);
    gtk_widget_show_all(plug_);

    window_ = CreateMessageWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) {
        return OnMessage(msg, w, l);
    });
    SetNativeWindowId(window_, gtk_plug_get_id(GTK_PLUG(plug_)));
    App::Core_WebThreadMgr::GetInstance()->SetWebThreadWindow(tabId_, window_);

    if (!url_.empty()) Navigate(url_);

    // Tell the frame the window exists; the zone tab (id 1) is not selected.
    const auto select = static_cast<std::uint16_t>(tabId_ == 1 ? 0 : 1);
    SendMessage(parentWindow_, P::WM_LUMOBA_REGISTER_TAB, window_,
                MAKELPARAM(static_cast<std::uint16_t>(tabId_), select));
    SendMessage(parentWindow_, P::WM_LUMOBA_GEAR_INHERIT, static_cast<WPARAM>(tabId_),
                displayIndex_);
    return true;
}

void _New_ActiveCoreImpl::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (window_) DestroyMessageWindow(window_);
    if (plug_) {
        g_signal_handlers_disconnect_by_data(plug_, this);
        gtk_widget_destroy(plug_);
        plug_ = nullptr;
        view_ = nullptr;
    }
    if (auto* mgr = App::Core_WebThreadMgr::GetInstance()) mgr->RemoveWebThread(tabId_);
}

void _New_ActiveCoreImpl::plug_destroyed_cb(GtkWidget*, gpointer self) {
    auto* core = static_cast<_New_ActiveCoreImpl*>(self);
    core->plug_ = nullptr;
    core->view_ = nullptr;
    core->Destroy();
}

void _New_ActiveCoreImpl::Navigate(const std::string& url) {
    if (view_) webkit_web_view_load_uri(view_, url.c_str());
}

LRESULT _New_ActiveCoreImpl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        return cds ? OnCopyData(wParam, *cds) : 0;
    }
    if (msg == WM_CLOSE) {
        ReplyMessage(0);
        Destroy();
        return 0;
    }
    return 0;
}

LRESULT _New_ActiveCoreImpl::OnCopyData(WPARAM code, const COPYDATASTRUCT& cds) {
    const std::string text(static_cast<const char*>(cds.lpData ? cds.lpData : ""), cds.cbData);
    switch (code) {
        case P::CD_WEB_PLACE: {
            if (cds.cbData != sizeof(RECT)) return 0;  // malformed: dropped
            RECT r;
            std::memcpy(&r, cds.lpData, sizeof r);
            const int width = r.right - r.left;
            const int height = r.bottom - r.top;
            if (view_ && width >= 0 && height >= 0) {
                gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
                g_debug("tab %d placed at %d,%d size %dx%d", tabId_, r.left, r.top, width, height);
            }
            return 1;
        }
        case P::CD_WEB_NAVIGATE:
            ReplyMessage(0);
            Navigate(text);
            return 0;
        default:
            return 0;
    }
}

}  // namespace Lumoba::Web
