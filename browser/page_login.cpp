/*
 * Drives one window's automatic login through WebKit's load and user-message signals. A committed
 * load resets the attempt count and the state. A finished load arms typed-login capture and, for a
 * complete account not yet filled, sends the fill request to the web process; the asynchronous
 * answer comes back through fill_answered_cb and OnFillAnswer. A captured-login message goes to
 * OnTypedLogin, which checks the window's flags and the typed-login rules before offering the
 * record to the frame and clearing the record. A shared pointer reset in the destructor lets late
 * answers see that the window is gone.
 */
#include "browser/page_login.h"

#include "browser/web_extension/login_messages.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "service/service_endpoints.h"
#include "ui/callback_guard.h"

namespace Lumoba::Web {

using namespace Platform;
namespace P = Protocol;

namespace {

// The record's state once a typed login was taken, and the one that stops filling.
constexpr std::int32_t kStateCaptured = 2;
constexpr std::int32_t kStateNoFill = 3;

struct FillCall {
    // Only a weak reference, so a pending call keeps nothing alive.
    std::weak_ptr<PageLogin*> owner;
};

bool SameOrigin(std::string_view a, std::string_view b) {
    const auto x = Service::ParseOrigin(a);
    const auto y = Service::ParseOrigin(b);
    // Scheme, host and port must all match; an address that fails to parse matches nothing.
    return x && y && x->scheme == y->scheme && x->host == y->host && x->port == y->port;
}

}  // namespace

PageLogin::PageLogin(WebKitWebView* view, HWND frameWindow, int tabId,
                     const App::LoginInfo* account, std::string address,
                     std::function<void()> pressEnter)
    : view_(view),
      frameWindow_(frameWindow),
      tabId_(tabId),
      address_(std::move(address)),
      pressEnter_(std::move(pressEnter)),
      cancellable_(g_cancellable_new()),
      self_(std::make_shared<PageLogin*>(this)) {
    if (account) {
        info_ = *account;
    } else {
        info_.attempts = 0;  // nothing is taken before a document is shown
    }
    g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
    g_signal_connect(view_, "user-message-received", G_CALLBACK(user_message_cb), this);
}

PageLogin::~PageLogin() {
    // Disconnecting first stops new signals; cancelling and resetting self_ then leave any reply
    // in flight without an owner.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_cancellable_cancel(cancellable_.get());
    self_.reset();
}

void PageLogin::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* login = static_cast<PageLogin*>(self);
    UI::GuardCallback("PageLogin::load_changed_cb", [login, event] {
        if (event == WEBKIT_LOAD_COMMITTED) login->OnCommitted();
        if (event == WEBKIT_LOAD_FINISHED) login->OnDocumentComplete();
    });
}

void PageLogin::OnCommitted() {
    // Each committed top-level load restarts the count and clears the state, so the no-fill state
    // of the previous document does not carry over.
    info_.attempts = App::LoginInfo::kInitialAttempts;
    info_.state = 0;
}

void PageLogin::OnDocumentComplete() {
    armed_ = true;
    // A new document may yield one typed login again.
    captured_ = false;
    if (info_.complete == 1 && !filled_ && !fillPending_ && info_.state != kStateNoFill)
        StartFill();
}

void PageLogin::StartFill() {
    const std::string userName = App::LoginInfo::GetText(info_.userName);
    const std::string passWd = App::LoginInfo::GetText(info_.passWd);
    // Without both texts nothing is sent and onFillAnswer is not told.
    if (userName.empty() || passWd.empty()) return;
    // The web process of a page of another site never receives the credentials.
    const char* uri = webkit_web_view_get_uri(view_);
    // A page of another origin is reported as an unfilled answer without contacting the web
    // process.
    if (!uri || !SameOrigin(uri, address_)) return OnFillAnswer(false);
    // Set before sending, so a second document completion during the round trip starts no second
    // fill.
    fillPending_ = true;
    GVariant* parameters =
        g_variant_new(Login::kFillParameters, address_.c_str(), userName.c_str(), passWd.c_str(),
                      App::LoginInfo::GetText(info_.userNameId).c_str(),
                      App::LoginInfo::GetText(info_.passWdId).c_str(), info_.state == 1);
    webkit_web_view_send_message_to_page(view_,
                                         webkit_user_message_new(Login::kFillMessage, parameters),
                                         cancellable_.get(), fill_answered_cb, new FillCall{self_});
}

void PageLogin::fill_answered_cb(GObject* view, GAsyncResult* result, gpointer data) {
    // Owning the FillCall from here on frees it on every return path.
    std::unique_ptr<FillCall> call(static_cast<FillCall*>(data));
    GError* error = nullptr;
    GObjectPtr<WebKitUserMessage> reply(
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error));
    // An error (the page went, no login module) counts as nothing filled.
    bool filled = false;
    if (error) {
        g_error_free(error);
    } else if (reply) {
        GVariant* answer = webkit_user_message_get_parameters(reply.get());
        filled = answer && g_variant_is_of_type(answer, G_VARIANT_TYPE_BOOLEAN) &&
                 g_variant_get_boolean(answer);
    }
    auto owner = call->owner.lock();
    // The lock fails once self_ was reset, so an answer that arrives after destruction is dropped.
    if (!owner || !*owner) return;
    PageLogin* login = *owner;
    UI::GuardCallback("PageLogin::fill_answered_cb",
                      [login, filled] { login->OnFillAnswer(filled); });
}

void PageLogin::OnFillAnswer(bool filled) {
    fillPending_ = false;
    if (filled) {
        filled_ = true;
        g_debug("tab %d: the account's inputs were filled; pressing Enter", tabId_);
        gtk_widget_grab_focus(GTK_WIDGET(view_));
        if (pressEnter_) pressEnter_();
    } else {
        g_debug("tab %d: no inputs of the account on this page", tabId_);
    }
    if (onFillAnswer) onFillAnswer(filled);
}

gboolean PageLogin::user_message_cb(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
    // Returning FALSE leaves messages of other names to other handlers; TRUE marks this one as
    // handled, even when it is dropped.
    if (g_strcmp0(webkit_user_message_get_name(message), Login::kCapturedMessage) != 0)
        return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!parameters ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(Login::kCapturedParameters)))
        return TRUE;  // malformed: dropped
    const char *url, *title, *userNameId, *userName, *passWdId, *passWd;
    g_variant_get(parameters, "(&s&s&s&s&s&s)", &url, &title, &userNameId, &userName, &passWdId,
                  &passWd);
    App::TypedLogin login{url, title, userNameId, userName, passWdId, passWd};
    auto* page = static_cast<PageLogin*>(self);
    UI::GuardCallback("PageLogin::user_message_cb",
                      [page, &login] { page->OnTypedLogin(std::move(login)); });
    return TRUE;
}

void PageLogin::OnTypedLogin(App::TypedLogin login) {
    // Nothing is taken before a document completes, after the one capture per document, while
    // filling or after a fill, with zero attempts, or in the no-fill state.
    if (!armed_ || info_.attempts == 0 || info_.complete == 1 || filled_ || captured_ ||
        info_.state == kStateNoFill)
        return;
    // Zeroing the initial count here means even a login refused below for a forbidden character
    // stops further captures until the next commit.
    if (info_.attempts == App::LoginInfo::kInitialAttempts) info_.attempts = 0;
    if (login.pageUrl.empty()) {
        const char* uri = webkit_web_view_get_uri(view_);
        login.pageUrl = uri ? uri : "";
    }
    if (login.pageTitle.empty()) {
        const char* title = webkit_web_view_get_title(view_);
        login.pageTitle = title ? title : "";
    }
    const App::TypedLoginVerdict verdict = App::CheckTypedLogin(login);
    if (verdict == App::TypedLoginVerdict::ForbiddenCharacter) {
        g_debug("tab %d: a typed login with a quote or backslash is not offered", tabId_);
        return;
    }
    info_.state = kStateCaptured;
    captured_ = true;
    armed_ = false;
    // The flags are set before the offer whether or not a record comes back, so each document
    // yields at most one attempt.
    if (const auto record = App::AcceptTypedLogin(login)) {
        const auto bytes = record->ToBytes();
        // The tab id goes through int64 so a negative id is sign-extended: -1 travels as
        // 0xFFFFFFFFFFFFFFFF.
        SendCopyData(frameWindow_, P::CD_LOGIN_FORM_FOUND,
                     static_cast<std::uint64_t>(static_cast<std::int64_t>(tabId_)), bytes.data(),
                     bytes.size());
        g_debug("tab %d: a typed login was offered to the frame", tabId_);
    } else {
        g_debug("tab %d: a typed login was not offered (verdict %d)", tabId_,
                static_cast<int>(verdict));
    }
    // The window's record starts over empty.
    info_ = App::LoginInfo{};
    info_.attempts = 0;
}

}  // namespace Lumoba::Web
