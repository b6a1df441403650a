#pragma once
// PopupGuard: which new windows the pages of one view may open.
//
// A page opens a window (window.open, a link or form aimed at a new window) only
// in answer to the user's own press of a mouse button or a key in the view: one
// window per press, asked for within kPressWindowUs of it, and only when the
// engine, too, counts the request as made during a user gesture. The press is
// seen here, in the tab's process, from the view's own input events, so no page
// can make one up. Pages of a site the user allowed pop-ups for open windows
// without a press (the main window still bounds how many it makes).
//
// Refused windows are counted and reported with the page's site: the first at
// once, later ones together at most once every kReportIntervalMs, so a page that
// asks in a loop costs one message a second.
//
//   PopupGuard guard(view, [](const std::string& site, unsigned count) { ... });
//   if (guard.MayOpen(action)) OpenTab(url);   // from the view's "create" signal
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/gobject_ptr.h"

namespace Lumoba::Web {

class PopupGuard {
  public:
    // How long after a press a page may still open its one window.
    static constexpr gint64 kPressWindowUs = 5 * G_USEC_PER_SEC;
    static constexpr guint kReportIntervalMs = 1000;

    using Report = std::function<void(const std::string& site, unsigned count)>;

    PopupGuard(WebKitWebView* view, Report report);
    ~PopupGuard();
    PopupGuard(const PopupGuard&) = delete;
    PopupGuard& operator=(const PopupGuard&) = delete;

    // True when the window that `action` asks for may open; false when it is
    // refused (counted for the report).
    bool MayOpen(WebKitNavigationAction* action);
    // The same with what the engine says of the request and the opener's address.
    bool MayOpen(bool engineGesture, std::string_view openerAddress);
    // The user pressed a mouse button or a key in the view.
    void OnUserPress();

  private:
    void CountBlocked(const std::string& site);
    void SendReport();
    static gboolean press_cb(GtkWidget*, GdkEvent* event, gpointer self);
    static gboolean report_cb(gpointer self);

    Platform::GObjectPtr<WebKitWebView> view_;  // a reference, so the handlers can go
    Report report_;
    gint64 pressAt_ = 0;  // 0: no press that may still open a window
    std::string blockedSite_;
    unsigned blocked_ = 0;  // refused since the last report
    gint64 lastReportAt_ = 0;
    guint reportSource_ = 0;
};

// The sites whose pages may open windows without a press, for every view of this
// process (the JSON array the main window sends). False when it is not one.
bool SetAllowedPopupSites(std::string_view jsonArray);
bool IsPopupSiteAllowed(const std::string& site);

}  // namespace Lumoba::Web
