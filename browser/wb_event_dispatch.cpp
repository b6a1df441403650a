/*
 * Turns the signals of one tab's web view into messages to the main frame window, each tagged with
 * the tab id, and keeps just enough state to send only changes. After each finished load, a
 * document step runs a page script to find the icon link, falls back to a derived address, and
 * asks the icon fetcher for a cached file. It then reports the icon, or its absence, followed by
 * the document address. A generation counter drops results that belong to an earlier page. The
 * shared self pointer and the cancellable let script and fetch callbacks that arrive after
 * destruction do nothing.
 */
#include "browser/wb_event_dispatch.h"

#include <cmath>

#include "browser/page_icon_fetcher.h"
#include "browser/page_script.h"
#include "platform/gobject_ptr.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "ui/callback_guard.h"

namespace Lumoba::Web {

using namespace Platform;
namespace P = Protocol;

namespace {

// Allocated once per script evaluation and owned by icon_script_cb. It carries the document
// address and generation as they were when the script was started.
struct IconScriptCall {
    std::weak_ptr<WBEventDispatch*> owner;
    unsigned generation;
    std::string documentUri;
};

}  // namespace

// The constructor passes this as user data to every handler, and self_ starts holding this so weak
// copies taken later can test whether the object still exists.
WBEventDispatch::WBEventDispatch(WebKitWebView* view, HWND frameWindow, int tabId,
                                 PageIconFetcher* icons)
    : view_(view),
      frameWindow_(frameWindow),
      tabId_(tabId),
      icons_(icons),
      cancellable_(g_cancellable_new()),
      self_(std::make_shared<WBEventDispatch*>(this)) {
    Connect(view_, "notify::title", G_CALLBACK(title_cb));
    Connect(view_, "mouse-target-changed", G_CALLBACK(mouse_target_cb));
    Connect(view_, "load-changed", G_CALLBACK(load_changed_cb));
    Connect(view_, "notify::estimated-load-progress", G_CALLBACK(progress_cb));
    Connect(view_, "close", G_CALLBACK(close_cb));
    // This signal belongs to the back/forward list, not the view, so the list is stored as the
    // instance so that the destructor disconnects it from the right object.
    Connect(webkit_web_view_get_back_forward_list(view_), "changed", G_CALLBACK(back_forward_cb));
}

// Handlers are disconnected first so no further signal reaches this object. The pending script is
// then cancelled so its callback returns early, and self_ is reset last so every weak copy locks
// to null.
WBEventDispatch::~WBEventDispatch() {
    for (auto& [instance, id] : handlers_) g_signal_handler_disconnect(instance, id);
    g_cancellable_cancel(cancellable_.get());
    self_.reset();
}

void WBEventDispatch::Connect(gpointer instance, const char* signal, GCallback callback) {
    handlers_.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
}

void WBEventDispatch::SendText(WPARAM code, const std::string& text) const {
    // The tab id is sign-extended through a 64-bit signed value, so tab -1 arrives as
    // 0xFFFFFFFFFFFFFFFF.
    SendCopyData(frameWindow_, code, static_cast<std::uint64_t>(static_cast<std::int64_t>(tabId_)),
                 text);
}

void WBEventDispatch::Send(UINT msg, LPARAM lParam) const {
    SendMessage(frameWindow_, msg, static_cast<WPARAM>(tabId_), lParam);
}

void WBEventDispatch::ReportAddress(const std::string& uri) {
    lastAddress_ = uri;
    SendText(P::CD_ADDRESS, uri);
}

void WBEventDispatch::title_cb(WebKitWebView* view, GParamSpec*, gpointer self) {
    UI::GuardCallback("WBEventDispatch::title_cb", [view, self] {
        const char* title = webkit_web_view_get_title(view);
        // A null title is skipped, as is one shorter than two characters, counted in UTF-8
        // characters rather than bytes. A lone "é" is therefore not sent.
        if (!title || g_utf8_strlen(title, -1) < 2) return;
        static_cast<WBEventDispatch*>(self)->SendText(P::CD_TITLE, title);
    });
}

void WBEventDispatch::mouse_target_cb(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                      gpointer self) {
    UI::GuardCallback("WBEventDispatch::mouse_target_cb", [hit, self] {
        auto* d = static_cast<WBEventDispatch*>(self);
        const char* link = webkit_hit_test_result_context_is_link(hit)
                               ? webkit_hit_test_result_get_link_uri(hit)
                               : nullptr;
        // With no link under the pointer the text is empty, so leaving a link clears the frame's
        // status text.
        const std::string text = link ? link : "";
        const long length = g_utf8_strlen(text.c_str(), -1);
        // Repeats are detected by character count alone, and it starts at -1 so the first hover is
        // always sent.
        if (length == d->lastStatusLength_) return;
        d->lastStatusLength_ = length;
        d->SendText(P::CD_STATUS_TEXT, text);
    });
}

void WBEventDispatch::progress_cb(WebKitWebView* view, GParamSpec*, gpointer self) {
    UI::GuardCallback("WBEventDispatch::progress_cb", [view, self] {
        auto* d = static_cast<WBEventDispatch*>(self);
        // After the load's end has been reported, a late value would show the
        // progress again for good.
        if (!d->loading_) return;
        // The 0.0 to 1.0 estimate becomes a rounded percent, so 0.426 gives 43, and an unchanged
        // percent sends nothing.
        const int progress =
            static_cast<int>(std::lround(webkit_web_view_get_estimated_load_progress(view) * 100));
        if (progress == d->lastProgress_) return;
        d->lastProgress_ = progress;
        // The maximum is never 0 here, so every change is reported.
        d->Send(P::WM_LUMOBA_PROGRESS, MAKELPARAM(static_cast<std::uint16_t>(progress), 100));
    });
}

void WBEventDispatch::back_forward_cb(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                      gpointer self) {
    UI::GuardCallback("WBEventDispatch::back_forward_cb",
                      [self] { static_cast<WBEventDispatch*>(self)->ReportNavState(); });
}

void WBEventDispatch::ReportNavState() {
    // Each direction is compared with its own last state, which starts at -1 so the first call
    // sends both. Each change goes out as a separate message.
    const int forward =
        webkit_web_view_can_go_forward(view_) ? P::kForwardAvailable : P::kForwardUnavailable;
    const int back = webkit_web_view_can_go_back(view_) ? P::kBackAvailable : P::kBackUnavailable;
    if (forward != forwardState_) {
        forwardState_ = forward;
        Send(P::WM_LUMOBA_NAV_STATE, forward);
    }
    if (back != backState_) {
        backState_ = back;
        Send(P::WM_LUMOBA_NAV_STATE, back);
    }
}

void WBEventDispatch::close_cb(WebKitWebView*, gpointer self) {
    // Page scripts cannot close a tab: the window stays as it is.
    UI::GuardCallback("WBEventDispatch::close_cb", [self] {
        g_debug("tab %d: the page asked to close its window; ignored",
                static_cast<WBEventDispatch*>(self)->tabId_);
    });
}

void WBEventDispatch::load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* d = static_cast<WBEventDispatch*>(self);
    UI::GuardCallback("WBEventDispatch::load_changed_cb", [view, event, d] {
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                ++d->documentGeneration_;  // a pending icon step of the previous page is stale
                // The reset makes the first percent of the new load be sent even if it equals the
                // previous load's last one.
                d->lastProgress_ = -1;
                d->loading_ = true;
                d->SendText(P::CD_LOADING_STARTED, {});
                break;
            case WEBKIT_LOAD_COMMITTED: {
                const char* uri = webkit_web_view_get_uri(view);
                // A null URI is reported as an empty address.
                d->ReportAddress(uri ? uri : "");
                d->ReportNavState();
                break;
            }
            case WEBKIT_LOAD_FINISHED:
                // A load shows 100% at its end, then the completion value -1 ends the
                // frame's progress display.
                if (d->loading_ && d->lastProgress_ != 100)
                    d->Send(P::WM_LUMOBA_PROGRESS, MAKELPARAM(100, 100));
                // With loading_ false, any progress notification after this point is ignored by
                // progress_cb.
                d->lastProgress_ = -1;
                d->loading_ = false;
                d->Send(P::WM_LUMOBA_PROGRESS,
                        MAKELPARAM(static_cast<std::uint16_t>(P::kProgressDone), 100));
                d->SendText(P::CD_LOADING_FINISHED, {});
                d->ReportNavState();
                d->DocumentStep();
                break;
            default:
                break;
        }
    });
}

void WBEventDispatch::DocumentStep() {
    // Bumping the generation here also makes any step still pending from an earlier finish stale.
    // If the finishes produce 5 and then 6, the result for 5 is dropped.
    const unsigned generation = ++documentGeneration_;
    const char* uriText = webkit_web_view_get_uri(view_);
    const std::string uri = uriText ? uriText : "";
    // The address is only sent again when it differs from the last reported one, for instance when
    // it changed since commit.
    if (uri != lastAddress_) ReportAddress(uri);
    if (!icons_) {
        // Without a fetcher, the no-icon message and the document address go out at once.
        SendIconResult(generation, uri, std::nullopt);
        return;
    }
    // icon_script_cb frees the call. The weak owner lets it find out that this object was
    // destroyed meanwhile.
    auto* call = new IconScriptCall{self_, generation, uri};
    webkit_web_view_evaluate_javascript(view_, kFindIconLinkScript, -1, kIconScriptWorld, nullptr,
                                        cancellable_.get(), icon_script_cb, call);
}

void WBEventDispatch::icon_script_cb(GObject* view, GAsyncResult* result, gpointer data) {
    // Ownership is taken before anything else so the call is freed on every return path.
    std::unique_ptr<IconScriptCall> call(static_cast<IconScriptCall*>(data));
    UI::GuardCallback("WBEventDispatch::icon_script_cb", [&] {
        g_autoptr(GError) error = nullptr;
        const Platform::GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
        std::string link;
        if (value && jsc_value_is_string(value.get())) {
            g_autofree char* text = jsc_value_to_string(value.get());
            link = text ? text : "";
        }
        // A script failure that is not a cancellation still continues, with an empty link that
        // leads to the fallback address.
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        auto owner = call->owner.lock();
        if (cancelled || !owner) return;
        // Only web addresses are fetched; a data: or javascript: link counts as none.
        if (!(g_str_has_prefix(link.c_str(), "http://") ||
              g_str_has_prefix(link.c_str(), "https://")))
            link.clear();
        // If the fallback is empty as well, FinishDocumentStep reports no icon.
        if (link.empty()) link = FaviconFallbackUrl(call->documentUri);
        (*owner)->FinishDocumentStep(call->generation, call->documentUri, link);
    });
}

void WBEventDispatch::FinishDocumentStep(unsigned generation, const std::string& documentUri,
                                         const std::string& iconUrl) {
    // A stale step ends without sending any message.
    if (generation != documentGeneration_) return;
    if (iconUrl.empty() || !icons_) {
        SendIconResult(generation, documentUri, std::nullopt);
        return;
    }
    // The fetcher may answer after destruction, so the callback locks a weak copy. SendIconResult
    // checks the generation again because a new load can start during the fetch.
    std::weak_ptr<WBEventDispatch*> owner = self_;
    icons_->Request(iconUrl,
                    [owner, generation, documentUri](std::optional<std::filesystem::path> file) {
                        auto alive = owner.lock();
                        if (!alive) return;
                        std::optional<std::string> path;
                        if (file) path = file->string();
                        (*alive)->SendIconResult(generation, documentUri, path);
                    });
}

void WBEventDispatch::SendIconResult(unsigned generation, const std::string& documentUri,
                                     const std::optional<std::string>& iconFile) {
    if (generation != documentGeneration_) return;  // another page is loading meanwhile
    // Whichever icon message is sent, the document address always follows it.
    if (iconFile) {
        SendText(P::CD_ICON, *iconFile);
    } else {
        Send(P::WM_LUMOBA_NO_ICON, 0);
    }
    SendText(P::CD_DOCUMENT_COMPLETE, documentUri);
}

}  // namespace Lumoba::Web
