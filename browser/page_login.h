#pragma once
// The automatic login of one web window. For an account's page (credentials
// given, all four texts) it asks the page's web process to fill the account's
// inputs once the top-level document has loaded (only while it shows a page of
// the account address's origin), and presses Enter in the page
// when they were filled. Once a fill succeeded the window never fills again, so
// a page that comes back with its form (a refused login) is not submitted over
// and over. For any other page it takes the login the user typed, which the web
// process reports as a form is submitted or the page is left, and offers it to the main frame
// (copy-data 1025 with the LoginInfo record) when the rules of app/typed_login.h
// accept it: at most once per loaded document, and never while the window fills
// an account itself.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "app/login_info.h"
#include "app/typed_login.h"
#include "platform/gobject_ptr.h"
#include "platform/window_types.h"

namespace Lumoba::Web {

class PageLogin {
  public:
    // `account`: the credentials given to the window (nullptr: none). `address`:
    // the account's page; only documents of its origin are filled. `pressEnter`
    // delivers an Enter key press to the page.
    PageLogin(WebKitWebView* view, Platform::HWND frameWindow, int tabId,
              const App::LoginInfo* account, std::string address, std::function<void()> pressEnter);
    ~PageLogin();
    PageLogin(const PageLogin&) = delete;
    PageLogin& operator=(const PageLogin&) = delete;

    // Told each answer of the page to a fill request (true: filled).
    std::function<void(bool filled)> onFillAnswer;

  private:
    void OnCommitted();
    void OnDocumentComplete();
    void StartFill();
    void OnFillAnswer(bool filled);
    void OnTypedLogin(App::TypedLogin login);

    static void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean user_message_cb(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    static void fill_answered_cb(GObject* view, GAsyncResult* result, gpointer data);

    WebKitWebView* view_;
    Platform::HWND frameWindow_;
    int tabId_;
    std::string address_;
    std::function<void()> pressEnter_;
    App::LoginInfo info_;
    bool armed_ = false;        // set when a top-level document completes
    bool filled_ = false;       // a fill was carried out
    bool fillPending_ = false;  // the page has not answered the fill yet
    bool captured_ = false;     // a typed login was taken from this document
    Platform::GObjectPtr<GCancellable> cancellable_;
    // Lets a late answer of the page see that the window went.
    std::shared_ptr<PageLogin*> self_;
};

}  // namespace Lumoba::Web
