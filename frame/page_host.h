#pragma once
// Shows a browser process's web window inside the frame: the page's GtkPlug is
// embedded into a GtkSocket placed in the page area, and the web window is told
// its rectangle (copy-data 1234).
#include <gtk/gtkx.h>

#include "platform/window_types.h"

namespace Lumoba::Frame {

class PageHost {
  public:
    // `area` is a GtkFixed (not owned) that holds the sockets of the pages.
    explicit PageHost(GtkFixed* area);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Embeds the web window `web` (a window of another process). False when it
    // has no native window (dead process or not a page).
    bool Attach(Platform::HWND web);
    // Places the page at `r` (area coordinates) and tells the web window.
    void Place(const Platform::RECT& r);
    void Show(bool show);
    // Removes the socket; the page process notices and ends its window.
    void Detach();

    Platform::HWND web() const { return web_; }
    bool attached() const { return socket_ != nullptr; }

  private:
    static gboolean plug_removed_cb(GtkSocket*, gpointer self);
    static void socket_destroyed_cb(GtkWidget*, gpointer self);

    GtkFixed* area_;
    GtkWidget* socket_ = nullptr;  // owned by area_
    Platform::HWND web_ = 0;
    Platform::RECT rect_{};
    bool placedOnce_ = false;
};

}  // namespace Lumoba::Frame
