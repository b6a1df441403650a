#include "frame/page_host.h"

#include <gtk/gtkx.h>

#include <algorithm>

#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "ui/callback_guard.h"

namespace Lumoba::Frame {

PageHost::PageHost(GtkFixed* area) : area_(area) {}

PageHost::~PageHost() { Detach(); }

bool PageHost::Attach(Platform::HWND web) {
    Detach();
    const auto xid = static_cast<std::uint64_t>(
        SendToTab(web, Protocol::WM_LUMOBA_GET_NATIVE_WINDOW, 0, 0).value_or(0));
    if (xid == 0) return false;
    web_ = web;
    placedOnce_ = false;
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
    return UI::GuardCallback("PageHost::plug_removed_cb", FALSE, [self]() -> gboolean {
        auto* host = static_cast<PageHost*>(self);
        host->socket_ = nullptr;
        return FALSE;  // let GTK destroy the empty socket
    });
}

void PageHost::socket_destroyed_cb(GtkWidget*, gpointer self) {
    UI::GuardCallback("PageHost::socket_destroyed_cb",
                      [self] { static_cast<PageHost*>(self)->socket_ = nullptr; });
}

void PageHost::Place(const Platform::RECT& r) {
    const bool moved = r.left != rect_.left || r.top != rect_.top || r.right != rect_.right ||
                       r.bottom != rect_.bottom;
    rect_ = r;
    if (socket_) {
        const int width = std::max(1, r.right - r.left);
        const int height = std::max(1, r.bottom - r.top);
        gtk_fixed_move(area_, socket_, r.left, r.top);
        gtk_widget_set_size_request(socket_, width, height);
        // Place the socket now: the area may be in the middle of its own allocation,
        // which has already handed the socket its old size.
        GtkAllocation area;
        gtk_widget_get_allocation(GTK_WIDGET(area_), &area);
        GtkAllocation page{area.x + r.left, area.y + r.top, width, height};
        gtk_widget_size_allocate(socket_, &page);
    }
    // The page is told only about real changes; layouts run often.
    // A page that did not answer is told again at the next layout.
    if (web_ && (moved || !placedOnce_))
        placedOnce_ = SendCopyDataToTab(web_, Protocol::CD_WEB_PLACE, 0, &r, sizeof r).has_value();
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
