#include "frame/page_host.h"

#include <gtk/gtkx.h>

#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Frame {

PageHost::PageHost(GtkFixed* area) : area_(area) {}

PageHost::~PageHost() { Detach(); }

bool PageHost::Attach(Platform::HWND web) {
    Detach();
    const std::uint64_t xid = Platform::GetNativeWindowId(web);
    if (xid == 0) return false;
    web_ = web;
    socket_ = gtk_socket_new();
    // The socket goes when the page process ends; keep the frame's state in step.
    g_signal_connect(socket_, "plug-removed", G_CALLBACK(plug_removed_cb), this);
    // The area may destroy the socket first (the window closes).
    g_signal_connect(socket_, "destroy", G_CALLBACK(socket_destroyed_cb), this);
    gtk_fixed_put(area_, socket_, rect_.left, rect_.top);
    gtk_widget_show(socket_);
    gtk_socket_add_id(GTK_SOCKET(socket_), static_cast<Window>(xid));
    return true;
}

gboolean PageHost::plug_removed_cb(GtkSocket*, gpointer self) {
    auto* host = static_cast<PageHost*>(self);
    host->socket_ = nullptr;
    return FALSE;  // let GTK destroy the empty socket
}

void PageHost::socket_destroyed_cb(GtkWidget*, gpointer self) {
    static_cast<PageHost*>(self)->socket_ = nullptr;
}

void PageHost::Place(const Platform::RECT& r) {
    rect_ = r;
    if (socket_) {
        gtk_fixed_move(area_, socket_, r.left, r.top);
        gtk_widget_set_size_request(socket_, r.right - r.left, r.bottom - r.top);
    }
    if (web_) Platform::SendCopyData(web_, Protocol::CD_WEB_PLACE, 0, &r, sizeof r);
}

void PageHost::Show(bool show) {
    if (socket_) gtk_widget_set_visible(socket_, show);
}

void PageHost::Detach() {
    if (socket_) {
        g_signal_handlers_disconnect_by_data(socket_, this);
        gtk_widget_destroy(socket_);
        socket_ = nullptr;
    }
    web_ = 0;
}

}  // namespace Lumoba::Frame
