/*
 * Decides whether a view's page may open a new window, and reports the refusals. press_cb records
 * the time of the user's own press in the view. MayOpen first checks the allowed-site list shared
 * by all guards, then that press together with the engine's gesture flag. Refusals go to
 * CountBlocked, which batches them per site behind a main-loop timeout; report_cb turns that
 * timeout into SendReport.
 */
#include "browser/popup_guard.h"

#include <memory>

#include "app/popup_sites.h"
#include "ui/callback_guard.h"

namespace Lumoba::Web {

namespace {

// GTK thread only.
App::PopupSiteList& AllowedSites() {
    static App::PopupSiteList sites;
    return sites;
}

}  // namespace

// A list that fails to parse leaves the previous one in force.
bool SetAllowedPopupSites(std::string_view jsonArray) {
    auto sites = App::PopupSiteList::FromJson(jsonArray);
    if (!sites) return false;
    AllowedSites() = std::move(*sites);
    return true;
}

bool IsPopupSiteAllowed(const std::string& site) { return AllowedSites().Contains(site); }

PopupGuard::PopupGuard(WebKitWebView* view, Report report)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), report_(std::move(report)) {
    g_signal_connect(view, "button-press-event", G_CALLBACK(press_cb), this);
    g_signal_connect(view, "key-press-event", G_CALLBACK(press_cb), this);
}

// The view reference is still held at this point, so the handlers can be disconnected from it.
PopupGuard::~PopupGuard() {
    if (reportSource_) g_source_remove(reportSource_);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
}

gboolean PopupGuard::press_cb(GtkWidget*, GdkEvent* event, gpointer self) {
    UI::GuardCallback("PopupGuard::press_cb", [&] {
        // A double click's extra event is not a press of its own.
        if (event->type == GDK_BUTTON_PRESS || event->type == GDK_KEY_PRESS)
            static_cast<PopupGuard*>(self)->OnUserPress();
    });
    // FALSE lets the view handle the press as usual.
    return FALSE;
}

void PopupGuard::OnUserPress() { pressAt_ = g_get_monotonic_time(); }

bool PopupGuard::MayOpen(WebKitNavigationAction* action) {
    const char* uri = view_ ? webkit_web_view_get_uri(view_.get()) : nullptr;
    return MayOpen(action && webkit_navigation_action_is_user_gesture(action), uri ? uri : "");
}

bool PopupGuard::MayOpen(bool engineGesture, std::string_view openerAddress) {
    const std::string site = App::PopupSiteOf(openerAddress).value_or(std::string());
    if (!site.empty() && IsPopupSiteAllowed(site)) return true;
    // No press (0), or a press older than kPressWindowUs, does not count.
    const bool pressed = pressAt_ != 0 && g_get_monotonic_time() - pressAt_ <= kPressWindowUs;
    if (engineGesture && pressed) {
        pressAt_ = 0;  // one window per press
        return true;
    }
    CountBlocked(site);
    return false;
}

void PopupGuard::CountBlocked(const std::string& site) {
    // Another page's refusals are told apart: what was counted for the old site
    // goes first.
    if (blocked_ > 0 && site != blockedSite_) SendReport();
    blockedSite_ = site;
    ++blocked_;
    // While a report is pending, further refusals for the same site only raise the count.
    if (reportSource_) return;
    const gint64 sinceLast = g_get_monotonic_time() - lastReportAt_;
    const gint64 intervalUs = gint64{kReportIntervalMs} * 1000;
    // Example: a report 300 ms ago gives (1,000,000 − 300,000 + 999) / 1000 = 700 ms. The first
    // report, or one after a full interval, goes at once.
    const guint delayMs = lastReportAt_ == 0 || sinceLast >= intervalUs
                              ? 0
                              : static_cast<guint>((intervalUs - sinceLast + 999) / 1000);
    // Reported from the main loop, never from inside the engine's request.
    reportSource_ = g_timeout_add(delayMs, report_cb, this);
}

gboolean PopupGuard::report_cb(gpointer self) {
    auto* guard = static_cast<PopupGuard*>(self);
    // Cleared first because the source ends by returning G_SOURCE_REMOVE, so the destructor must
    // not remove it again. Later refusals can then schedule a new report.
    guard->reportSource_ = 0;
    UI::GuardCallback("PopupGuard::report_cb", [guard] { guard->SendReport(); });
    return G_SOURCE_REMOVE;
}

void PopupGuard::SendReport() {
    if (blocked_ == 0) return;
    const unsigned count = blocked_;
    blocked_ = 0;
    lastReportAt_ = g_get_monotonic_time();
    g_message("pop-ups blocked: %u from %s", count,
              blockedSite_.empty() ? "a page without a web address" : blockedSite_.c_str());
    if (report_) report_(blockedSite_, count);
}

}  // namespace Lumoba::Web
