/*
 * Keeps one prestarted browser process whose web window a new tab can adopt. PrepareSoon schedules
 * a start on a glib timer, and OnRegistered records the window. Adopt hands the window over once,
 * and Close cancels the timer and closes the window.
 */
#include "frame/spare_browser.h"

#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "ui/callback_guard.h"

namespace Lumoba::Frame {

namespace P = Protocol;

SpareBrowser::SpareBrowser(StartProcess start) : start_(std::move(start)) {}

SpareBrowser::~SpareBrowser() { Close(); }

void SpareBrowser::PrepareSoon(unsigned delayMs) {
    // Nothing is scheduled while a spare exists, is starting or is already timed.
    if (window_ || starting_ || timer_) return;
    timer_ = g_timeout_add(delayMs, prepare_cb, this);
}

gboolean SpareBrowser::prepare_cb(gpointer self) {
    auto* spare = static_cast<SpareBrowser*>(self);
    // Returning G_SOURCE_REMOVE ends the source, so its id is cleared first and Close will not
    // remove it again.
    spare->timer_ = 0;
    UI::GuardCallback("SpareBrowser::prepare_cb", [spare] {
        // starting_ takes start_'s result, so a failed start leaves it false and a later
        // PrepareSoon can try again.
        if (!spare->window_ && !spare->starting_)
            spare->starting_ = spare->start_("", P::kSpareTabId);
    });
    return G_SOURCE_REMOVE;
}

void SpareBrowser::OnRegistered(Platform::HWND web) {
    starting_ = false;
    // A second registration replaces the first, and the first window is closed.
    if (window_ && window_ != web) Platform::PostMessage(window_, Platform::WM_CLOSE, 0, 0);
    window_ = web;
    g_debug("spare browser ready: web window %#llx", static_cast<unsigned long long>(web));
}

bool SpareBrowser::Adopt(int tabId, const std::string& url) {
    if (!window_) return false;
    const Platform::HWND web = window_;
    // Cleared before sending, so a spare is handed out once, whatever the answer.
    window_ = 0;
    // A spare whose process died answers 0; the caller then starts a new process.
    const bool taken =
        SendCopyDataToTab(web, P::CD_WEB_ADOPT_TAB, static_cast<std::uint64_t>(tabId), url)
            .value_or(0) == 1;
    g_debug("tab %d %s the spare browser", tabId, taken ? "takes" : "could not take");
    return taken;
}

void SpareBrowser::Close() {
    if (timer_) {
        g_source_remove(timer_);
        timer_ = 0;
    }
    if (window_) Platform::PostMessage(window_, Platform::WM_CLOSE, 0, 0);
    window_ = 0;
}

}  // namespace Lumoba::Frame
