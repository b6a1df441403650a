/*
 * Runs one tab's web page. Create puts a WebKit view inside an overlay in a GtkPlug, connects the
 * view's signals and builds helpers that report with the tab id. It then makes a message window
 * whose procedure is OnMessage, registers that window with the thread manager and announces it to
 * the frame. From then on, frame requests reach OnMessage and OnCopyData. These requests drive
 * navigation, sign-in, gear rate, mirrored input and placement. A spare window can later take an
 * ordinary tab's id through AdoptTab, which rebuilds every id-bound helper. Destroy is idempotent
 * and tears things down in a fixed order, so that no message or signal reaches a half-destroyed
 * core.
 */
#include "browser/active_core_impl.h"

#include <gtk/gtkx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core_client_call.h"
#include "app/core_web_thread_mgr.h"
#include "app/crash_hook.h"
#include "app/sync_shared_memory.h"
#include "browser/c_tran_acc_sync.h"
#include "browser/hidden_login_browser.h"
#include "browser/hung_page_watch.h"
#include "browser/login_script.h"
#include "browser/message_window.h"
#include "browser/mirrored_input_replay.h"
#include "browser/page_gone_html.h"
#include "browser/page_login.h"
#include "browser/page_script.h"
#include "browser/popup_guard.h"
#include "browser/user_gesture_mark.h"
#include "browser/view_expose.h"
#include "browser/wb_down_load_manager.h"
#include "browser/wb_event_dispatch.h"
#include "browser/web_input_translator.h"
#include "browser/web_memory.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/message_table.h"
#include "platform/protocol.h"
#include "service/service_endpoints.h"
#include "stores/users_property_tree_mgr.h"
#include "ui/callback_guard.h"
#include "ui/key_stroke.h"

namespace Lumoba::Web {

using namespace Platform;
namespace P = Protocol;

namespace {

// Tab ids from this one on are ordinary tabs; a page of an internal tab (0 to 4)
// hands new windows to the frame instead.
constexpr int kFirstOrdinaryTabId = 5;
// The zone tab is announced unselected, and OpenInZoneTab creates its thread under this id.
constexpr int kZoneTabId = 1;
// Only the home tab gets the hidden login browser, and only when the environment has a login
// context.
constexpr int kHomeTabId = 0;

// Passed to every web thread this file creates.
std::string SearchHome() { return Service::Endpoints().searchHome; }

// A point of the view as the mouse messages carry it (signed 16-bit x and y).
LPARAM PageCoordinates(double x, double y) {
    // Rounds, clamps to the int16 range, then keeps the two's-complement bits in 16 unsigned bits.
    // For example, -3.4 becomes -3 and then 0xFFFD, and 40000 is clamped to 32767 (0x7FFF).
    auto word = [](double v) {
        const long n = std::clamp(std::lround(v), long{INT16_MIN}, long{INT16_MAX});
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(n));
    };
    // x goes in the low word and y in the high word.
    return MAKELPARAM(word(x), word(y));
}

}  // namespace

// Copies the login info, so the core owns its own account record. No widget or window exists until
// Create runs.
_New_ActiveCoreImpl::_New_ActiveCoreImpl(const App::WebThreadParam& param,
                                         const WebWindowEnvironment& env,
                                         std::uint64_t threadHandle)
    : tabId_(param.tabId),
      url_(param.url),
      extraArg_(param.extraArg),
      frameWindow_(param.parentWindow),
      displayIndex_(param.displayIndex),
      env_(env),
      threadHandle_(threadHandle),
      account_(param.loginInfo ? std::make_unique<App::LoginInfo>(*param.loginInfo) : nullptr) {}

// onDestroyed is cleared first, so the owner is not called back from the destructor. Destroy
// returns at once if it already ran.
_New_ActiveCoreImpl::~_New_ActiveCoreImpl() {
    onDestroyed = nullptr;
    Destroy();
}

// Returns false without side effects when the environment has no context or the view cannot be
// made. From then on the order matters: the widgets, the signals and the helpers come first, then
// the message window and its registration, then navigation, and Announce comes last, so the frame
// hears of a window that can already take messages.
bool _New_ActiveCoreImpl::Create() {
    if (!env_.context) return false;
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", env_.context,
                                         "settings", env_.settings, nullptr));
    if (!view_) return false;
    plug_ = gtk_plug_new(0);
    // The overlay lets questions about the page (a hung page) sit over the view.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
    gtk_container_add(GTK_CONTAINER(plug_), overlay);
    // The frame's windows, menus and notices open and close over the page.
    RedrawWholeViewOnExpose(GTK_WIDGET(view_));
    // A plug destroyed from outside leads into Destroy through plug_destroyed_cb.
    g_signal_connect(plug_, "destroy", G_CALLBACK(plug_destroyed_cb), this);
    g_signal_connect(view_, "create", G_CALLBACK(create_cb), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(key_press_cb), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(button_press_cb), this);
    g_signal_connect(view_, "scroll-event", G_CALLBACK(scroll_cb), this);
    g_signal_connect(view_, "motion-notify-event", G_CALLBACK(motion_cb), this);
    WatchUserGestures(view_);
    // The guard calls back with a site and a count of refused pop-ups, which are reported to the
    // frame.
    popups_ = std::make_unique<PopupGuard>(view_, [this](const std::string& site, unsigned count) {
        ReportBlockedPopups(site, count);
    });
    events_ = std::make_unique<WBEventDispatch>(view_, frameWindow_, tabId_, env_.icons);
    StartPageLogin();
    input_ = std::make_unique<WebInputTranslator>(frameWindow_, tabId_, [this] {
        if (view_) webkit_web_view_reload(view_);
    });
    gtk_widget_show_all(plug_);

    // The procedure captures this, which is why Destroy destroys the message window before
    // anything else.
    window_ = CreateMessageWindow(
        [this](HWND, UINT msg, WPARAM w, LPARAM l) { return OnMessage(msg, w, l); });
    // Ties the plug's X id to the message window.
    SetNativeWindowId(window_, gtk_plug_get_id(GTK_PLUG(plug_)));
    App::Core_WebThreadMgr::GetInstance()->SetWebThreadWindow(tabId_, window_);
    if (env_.watchHangs) HungPageWatch::Add(window_, tabId_, threadHandle_, view_, url_);
    // StartRememberedLogin dereferences hiddenLogin_, so it must run after the hidden browser is
    // made. SignIn and SignOut are guarded by OnCopyData instead.
    if (tabId_ == kHomeTabId && env_.loginContext) {
        hiddenLogin_ = std::make_unique<HiddenLoginBrowser>(env_.loginContext, frameWindow_);
        StartRememberedLogin();
    }

    // The spare stays empty until it is given a tab; anything loaded now would
    // stay in its tab's history.
    if (tabId_ != P::kSpareTabId) Navigate(url_.empty() ? "about:blank" : url_);
    // The spare announces itself too, even though it loads nothing.
    Announce();
    return true;
}

// Both messages are sent synchronously. REGISTER_TAB carries the window handle, with the tab id in
// the low word and the select flag in the high word; tab 6, for example, gives MAKELPARAM(6, 1).
// GEAR_INHERIT then sends the display index.
void _New_ActiveCoreImpl::Announce() {
    // Tell the frame the window exists; the zone tab (id 1) is not selected.
    const auto select = static_cast<std::uint16_t>(tabId_ == kZoneTabId ? 0 : 1);
    SendMessage(frameWindow_, P::WM_LUMOBA_REGISTER_TAB, window_,
                MAKELPARAM(static_cast<std::uint16_t>(tabId_), select));
    SendMessage(frameWindow_, P::WM_LUMOBA_GEAR_INHERIT, static_cast<WPARAM>(tabId_),
                displayIndex_);
}

// The id must be above the spare's id and at most 0x7FFF, because Announce packs it into a 16-bit
// word. A core that is not the spare never adopts.
bool _New_ActiveCoreImpl::CanAdopt(std::int64_t tabId) const {
    // Only the spare takes a tab, and only an ordinary tab's id (16 bits travel in 1225).
    return tabId_ == P::kSpareTabId && tabId > P::kSpareTabId && tabId <= 0x7FFF;
}

// The manager must accept the new id first. If it refuses, the core is left entirely unchanged.
bool _New_ActiveCoreImpl::AdoptTab(int tabId, const std::string& url) {
    if (!CanAdopt(tabId)) return false;
    auto* mgr = App::Core_WebThreadMgr::GetInstance();
    if (!mgr->ChangeWebThreadTab(tabId_, tabId)) return false;
    tabId_ = tabId;
    url_ = url;
    // Crash reports from now on carry the new id.
    App::SetCrashReportTab(tabId_);
    // The parts that report with the tab id are made again for the new id.
    events_ = std::make_unique<WBEventDispatch>(view_, frameWindow_, tabId_, env_.icons);
    input_ = std::make_unique<WebInputTranslator>(frameWindow_, tabId_, [this] {
        if (view_) webkit_web_view_reload(view_);
    });
    // The page login is rebuilt for the new id and the new address.
    StartPageLogin();
    // The hang watch is removed and added again, so it watches under the new id and address.
    if (env_.watchHangs) {
        HungPageWatch::Remove(window_);
        HungPageWatch::Add(window_, tabId_, threadHandle_, view_, url_);
    }
    g_debug("spare web window becomes tab %d", tabId_);
    // An empty address loads about:blank, the same as in Create.
    Navigate(url_.empty() ? "about:blank" : url_);
    Announce();
    return true;
}

// The destroyed_ flag makes a second call return at once. The message window goes first, so no
// frame message reaches a partly destroyed core. The helpers that hold view_ are dropped before
// the plug is destroyed. The handlers that carry this are disconnected before gtk_widget_destroy,
// so plug_destroyed_cb does not run again.
void _New_ActiveCoreImpl::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (window_) {
        HungPageWatch::Remove(window_);
        DestroyMessageWindow(window_);
    }
    events_.reset();
    input_.reset();
    pageLogin_.reset();
    popups_.reset();
    accelSync_.reset();
    hiddenLogin_.reset();
    // Downloads that belong to this tab are cancelled.
    if (env_.downloads) env_.downloads->CancelTab(tabId_);
    if (plug_) {
        if (view_) g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(plug_, this);
        gtk_widget_destroy(plug_);
    }
    plug_ = nullptr;
    view_ = nullptr;
    if (auto* mgr = App::Core_WebThreadMgr::GetInstance()) mgr->RemoveWebThread(tabId_);
    // The callback is moved into a local before it runs, so it runs at most once.
    if (auto done = std::move(onDestroyed)) done();
}

// The widgets are already going away, so both pointers are cleared first. Destroy then skips its
// own widget teardown because plug_ is null.
void _New_ActiveCoreImpl::plug_destroyed_cb(GtkWidget*, gpointer self) {
    auto* core = static_cast<_New_ActiveCoreImpl*>(self);
    core->plug_ = nullptr;
    core->view_ = nullptr;
    UI::GuardCallback("_New_ActiveCoreImpl::plug_destroyed_cb", [core] { core->Destroy(); });
}

// The old login is dropped before the new one attaches to the view. The fill's Enter is replayed
// with replaying_ set, so the key handlers neither translate it as a command nor mirror it.
void _New_ActiveCoreImpl::StartPageLogin() {
    pageLogin_.reset();
    // The Enter of a fill is the page's own input: neither mirrored nor a command.
    pageLogin_ =
        std::make_unique<PageLogin>(view_, frameWindow_, tabId_, account_.get(), url_, [this] {
            if (!view_) return;
            replaying_ = true;
            ReplayMirroredInput(GTK_WIDGET(view_), P::kWmChar, '\r', 0);
            replaying_ = false;
        });
}

// Relies on events_ existing. Create and AdoptTab both build it before they call Navigate.
void _New_ActiveCoreImpl::Navigate(const std::string& url) {
    if (!view_) return;
    events_->ReportAddress(url);  // the address is reported before the load starts
    webkit_web_view_load_uri(view_, url.c_str());
}

// Signs in only when both the remembered name and the password are non-empty. The reply window is
// 0 because nobody asked for this sign-in.
void _New_ActiveCoreImpl::StartRememberedLogin() {
    Utils::CUsersPropertyTreeMgr users(Utils::UsersFilePath());
    users.KeepFileAsItIs();  // the main process owns the file
    if (users.autoLoginUserName.empty() || users.autoLoginPassword.empty()) return;
    g_debug("home tab: signing in with the remembered account");
    hiddenLogin_->Load(
        Service::ServiceUrl(Service::kLoginPagePath),
        LoginFormScript(users.autoLoginUserName, users.autoLoginPassword, LoginScriptKind::AtStart),
        0);
}

// A request that does not parse is logged and dropped. The parsed reply window receives the
// outcome.
void _New_ActiveCoreImpl::SignIn(const std::string& text) {
    const auto request = ParseLoginRequest(text);
    if (!request) {
        g_message("tab %d: sign-in request ignored: not {\"userName\", \"password\"} strings",
                  tabId_);
        return;
    }
    hiddenLogin_->Load(
        Service::ServiceUrl(Service::kLoginPagePath),
        LoginFormScript(request->userName, request->password, LoginScriptKind::OnRequest),
        request->replyWindow);
}

// Like SignIn, but the caller's jsCode runs on the logout page.
void _New_ActiveCoreImpl::SignOut(const std::string& text) {
    const auto request = ParseLogoutRequest(text);
    if (!request) {
        g_message("tab %d: sign-out request ignored: \"jsCode\" is not a string", tabId_);
        return;
    }
    hiddenLogin_->Load(Service::ServiceUrl(Service::kLogoutPagePath), request->jsCode,
                       request->replyWindow);
}

// Command values that do not match a case are ignored.
void _New_ActiveCoreImpl::NavigationCommand(WPARAM command) {
    if (!view_) return;
    switch (command) {
        case P::kNavBack:
            webkit_web_view_go_back(view_);  // the new address follows at commit
            break;
        case P::kNavForward:
            webkit_web_view_go_forward(view_);
            break;
        case P::kNavRefresh:
            webkit_web_view_reload(view_);
            break;
        case P::kNavStop:
            webkit_web_view_stop_loading(view_);
            break;
        default:
            break;
    }
}

// A missing address or title becomes an empty string. A reply of 1 from the frame means the record
// was added.
void _New_ActiveCoreImpl::AddToFavourites() {
    if (!view_) return;
    const char* uri = webkit_web_view_get_uri(view_);
    const char* title = webkit_web_view_get_title(view_);
    const auto record =
        App::Core_ClientCall::MakeFavouriteRecord(uri ? uri : "", title ? title : "");
    g_debug("tab %d: asking to add %s to the favourites", tabId_, uri ? uri : "");
    const LRESULT written =
        SendCopyData(frameWindow_, P::CD_ADD_FAVOURITE, 0, record.data(), record.size());
    g_debug("tab %d: favourite %s", tabId_, written == 1 ? "added" : "not added");
}

// Only pages 2, 3 and 4 open anything, and the page number doubles as the new thread's tab id. The
// calling tab is passed along as the opener.
void _New_ActiveCoreImpl::OpenServicePage(WPARAM page) {
    std::string_view path;
    switch (page) {
        case 2:
            path = Service::kSettingsCentrePath;
            break;
        case 3:
            path = Service::kIdCardToolPath;
            break;
        case 4:
            path = Service::kAgreementPath;
            break;
        default:
            return;
    }
    App::Core_WebThreadMgr::GetInstance()->CreateWebThread(static_cast<int>(page),
                                                           Service::ServiceUrl(path), frameWindow_,
                                                           tabId_, SearchHome(), false, {});
}

// An empty payload asks the frame for the zone tab, and a reply of 0 means it was not added.
void _New_ActiveCoreImpl::OpenInZoneTab(const std::string& url) {
    // The frame adds the zone tab first; without it the page is not opened.
    if (SendCopyData(frameWindow_, P::CD_ADD_ZONE_TAB, 0, std::string_view{}) == 0) return;
    App::Core_WebThreadMgr::GetInstance()->CreateWebThread(kZoneTabId, url, frameWindow_, -1,
                                                           SearchHome(), false, {});
}

// Internal tabs hand the address to the frame. Ordinary tabs ask for a new id and send their own
// id as dwData. A reply of 3 drops the request, while a reply of 12 creates tab 12 with this tab
// as its opener.
void _New_ActiveCoreImpl::OnNewWindowRequested(const std::string& url) {
    if (tabId_ < kFirstOrdinaryTabId) {
        SendCopyData(frameWindow_, P::CD_OPEN_IN_NEW_TAB, 0, url);
        return;
    }
    const LRESULT newTab = SendCopyData(frameWindow_, P::CD_NEW_TAB_ID,
                                        static_cast<std::uint64_t>(tabId_), std::string_view{});
    // A reply below 5 means the frame could not add the tab.
    if (newTab < kFirstOrdinaryTabId || newTab > INT32_MAX) return;
    App::Core_WebThreadMgr::GetInstance()->CreateWebThread(
        static_cast<int>(newTab), url, frameWindow_, tabId_, SearchHome(), false, {});
}

// Sent as compact JSON {"site", "count"}, with the tab id in dwData.
void _New_ActiveCoreImpl::ReportBlockedPopups(const std::string& site, unsigned count) {
    Json::Value report(Json::objectValue);
    report["site"] = site;
    report["count"] = count;
    SendCopyData(frameWindow_, P::CD_POPUP_BLOCKED, static_cast<std::uint64_t>(tabId_),
                 Platform::CompactJson(report));
}

// Always returns nullptr, so WebKit never makes a view of its own. A null or empty request address
// opens about:blank. The InheritedUserGesture lives only through OnNewWindowRequested, so only
// that call sees the gesture.
GtkWidget* _New_ActiveCoreImpl::create_cb(WebKitWebView*, WebKitNavigationAction* action,
                                          gpointer self) {
    auto* core = static_cast<_New_ActiveCoreImpl*>(self);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // The page's own window is never made: the address opens in a tab, which
    // inherits the user's click that asked for it. Only a window the user's
    // press asked for (or one of a site allowed pop-ups) opens at all.
    UI::GuardCallback("_New_ActiveCoreImpl::create_cb", [&] {
        if (!core->popups_ || !core->popups_->MayOpen(action)) {
            g_debug("tab %d: a new window refused (no click of the user's for it)", core->tabId_);
            return;
        }
        const InheritedUserGesture inherit(webkit_navigation_action_is_user_gesture(action));
        core->OnNewWindowRequested(uri && *uri ? uri : "about:blank");
    });
    return nullptr;
}

// Uses the view's current address, or the tab's address when the view has none. The notice is
// loaded as the content for that address.
void _New_ActiveCoreImpl::ShowPageGone() {
    if (!view_) return;
    const char* uri = webkit_web_view_get_uri(view_);
    const std::string address = uri ? uri : url_;
    webkit_web_view_load_alternate_html(view_, PageGoneHtml(address).c_str(), address.c_str(),
                                        nullptr);
}

// The reason is only logged. Every termination shows the same notice.
void _New_ActiveCoreImpl::web_process_terminated_cb(WebKitWebView*,
                                                    WebKitWebProcessTerminationReason reason,
                                                    gpointer self) {
    auto* core = static_cast<_New_ActiveCoreImpl*>(self);
    g_message("tab %d: web process ended (reason %d); showing the page-gone notice", core->tabId_,
              static_cast<int>(reason));
    UI::GuardCallback("_New_ActiveCoreImpl::web_process_terminated_cb",
                      [core] { core->ShowPageGone(); });
}

// Returns TRUE only when the translator takes the key, which keeps it from the page. Keys that
// arrive while a replay runs are passed to the page untouched. A printable character typed without
// Ctrl or Alt is mirrored with a repeat count of 1.
gboolean _New_ActiveCoreImpl::key_press_cb(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* core = static_cast<_New_ActiveCoreImpl*>(self);
    return UI::GuardCallback("_New_ActiveCoreImpl::key_press_cb", FALSE, [&]() -> gboolean {
        if (core->replaying_) return FALSE;
        if (core->input_ && core->input_->OnKeyPress(Utils::KeyStrokeFromEvent(*event)))
            return TRUE;
        // A character typed into the page (not a Ctrl or Alt combination).
        const gunichar ch = gdk_keyval_to_unicode(event->keyval);
        if (ch != 0 && !(event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)))
            core->MirrorInput(P::kWmChar, ch, 1);
        return FALSE;
    });
}

// Only plain presses count, so GDK's extra double-click and triple-click events are skipped. Only
// the left button is mirrored. The handler returns FALSE so that WebKit still gets the press.
gboolean _New_ActiveCoreImpl::button_press_cb(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* core = static_cast<_New_ActiveCoreImpl*>(self);
    UI::GuardCallback("_New_ActiveCoreImpl::button_press_cb", [core, event] {
        if (core->replaying_ || event->type != GDK_BUTTON_PRESS) return;
        if (core->input_) core->input_->OnButtonPress(event->button);
        // A double click's second press is a press of its own here; the partner's
        // engine counts the clicks itself.
        if (event->button == 1)
            core->MirrorInput(P::kWmLButtonDown, P::kMkLButton,
                              PageCoordinates(event->x, event->y));
    });
    return FALSE;
}

gboolean _New_ActiveCoreImpl::scroll_cb(GtkWidget* widget, GdkEventScroll* event, gpointer self) {
    auto* core = static_cast<_New_ActiveCoreImpl*>(self);
    return UI::GuardCallback("_New_ActiveCoreImpl::scroll_cb", FALSE, [&]() -> gboolean {
        if (!core->input_) return FALSE;
        int delta = 0;
        if (event->direction == GDK_SCROLL_UP) delta = 1;
        if (event->direction == GDK_SCROLL_DOWN) delta = -1;
        if (event->direction == GDK_SCROLL_SMOOTH)
            delta = static_cast<int>(-std::lround(event->delta_y));
        return core->input_->OnScroll(
            event->x, event->y, gtk_widget_get_allocated_width(widget),
            gtk_widget_get_allocated_height(widget), delta, static_cast<int>(event->x_root),
            static_cast<int>(event->y_root), Utils::ShortcutFlagsFromState(event->state));
    });
}

// The left-button flag is set while button 1 is held during the move.
gboolean _New_ActiveCoreImpl::motion_cb(GtkWidget*, GdkEventMotion* event, gpointer self) {
    auto* core = static_cast<_New_ActiveCoreImpl*>(self);
    UI::GuardCallback("_New_ActiveCoreImpl::motion_cb", [core, event] {
        if (core->replaying_) return;
        if (core->input_) core->input_->OnPointerMotion(event->y);
        core->MirrorInput(P::kWmMouseMove, (event->state & GDK_BUTTON1_MASK) ? P::kMkLButton : 0,
                          PageCoordinates(event->x, event->y));
    });
    return FALSE;
}

// Any earlier synchronisation is dropped first. A null partner, or this core's own window, leaves
// synchronisation off.
void _New_ActiveCoreImpl::SetSyncPartner(HWND partner) {
    accelSync_.reset();
    syncPartner_ = partner;
    if (partner && partner != window_) {
        // Without the shared record the translator mirrors nothing.
        accelSync_ = std::make_unique<CTranAccSync>(App::SyncSharedMemory::Open());
        accelSync_->Bind(partner);
    }
    g_debug("tab %d: page synchronisation %s", tabId_, accelSync_ ? "on" : "off");
}

// Does nothing while synchronisation is off.
void _New_ActiveCoreImpl::MirrorInput(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (accelSync_) accelSync_->TranslateMessage(msg, wParam, lParam);
}

// replaying_ is set during the replay, so the key and mouse handlers do not mirror the input back
// to the partner. Returns 1 only when the replay succeeded.
LRESULT _New_ActiveCoreImpl::OnMirroredInput(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the partner page of the synchronisation replays input here.
    if (!syncPartner_ || !view_ || CurrentMessageSenderPid() != ProcessOfWindow(syncPartner_))
        return 0;
    replaying_ = true;
    const bool replayed = ReplayMirroredInput(GTK_WIDGET(view_), msg, wParam, lParam);
    replaying_ = false;
    return replayed ? 1 : 0;
}

// Most requests are answered with 0 through ReplyMessage before the work is done, which frees the
// sender. FULLSCREEN_MOUSE and MUTE instead return 1 as their answer.
LRESULT _New_ActiveCoreImpl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COPYDATA: {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            return cds ? OnCopyData(wParam, *cds) : 0;
        }
        case WM_CLOSE:
            // The sender is answered before Destroy, because Destroy destroys this message window.
            ReplyMessage(0);
            Destroy();
            return 0;
        case P::WM_LUMOBA_WEB_COMMAND:
            ReplyMessage(0);
            if (wParam == P::kWebCommandAddFavourite) {
                AddToFavourites();
            } else {
                g_debug("tab %d: page command %llu has no counterpart", tabId_,
                        static_cast<unsigned long long>(wParam));
            }
            return 0;
        case P::WM_LUMOBA_WEB_FOCUS:
            ReplyMessage(0);
            if (lParam != 0 && view_) gtk_widget_grab_focus(GTK_WIDGET(view_));
            g_debug("_New_ActiveCoreImpl::HandleCustomMessage [Focus changed on Webbrowser");
            return 0;
        case P::WM_LUMOBA_WEB_SYNC_PARTNER:
            ReplyMessage(0);
            // An lParam of 0 turns synchronisation off, whatever wParam holds.
            SetSyncPartner(lParam != 0 ? static_cast<HWND>(wParam) : 0);
            return 0;
        case P::kWmChar:
        case P::kWmMouseMove:
        case P::kWmLButtonDown:
        case P::kWmLButtonUp:
        case P::kWmLButtonDblClk:
            return OnMirroredInput(msg, wParam, lParam);
        case P::WM_LUMOBA_WEB_NAVIGATE:
            ReplyMessage(0);
            NavigationCommand(wParam);
            return 0;
        case P::WM_LUMOBA_WEB_GEAR: {
            // Answered first: the gear tells the frame about the other tabs (0x4ED).
            ReplyMessage(0);
            auto* mgr = App::Core_WebThreadMgr::GetInstance();
            // gearRate_ changes only when the manager applies the request. Any wParam other than
            // set or reset is ignored.
            if (wParam == P::kGearSet) {
                const float rate = App::GearRateFromLParam(lParam);
                const bool applied = mgr && mgr->SetGearRate(tabId_, rate);
                if (applied) gearRate_ = rate;
                g_debug("tab %d gear rate %.2f %s", tabId_, rate, applied ? "set" : "refused");
            } else if (wParam == P::kGearReset) {
                const bool applied = mgr && mgr->ResetGear(tabId_);
                if (applied) gearRate_ = 1.0f;
                g_debug("tab %d gear reset %s", tabId_, applied ? "done" : "refused");
            }
            return 0;
        }
        case P::WM_LUMOBA_WEB_OPEN_SERVICE_PAGE:
            ReplyMessage(0);
            OpenServicePage(wParam);
            return 0;
        case P::WM_LUMOBA_WEB_FULLSCREEN_MOUSE:
            if (input_) input_->SetFullscreenMouse(lParam != 0);
            g_debug("tab %d: full screen %s", tabId_, lParam != 0 ? "on" : "off");
            return 1;
        case P::WM_LUMOBA_WEB_MUTE:
            if (view_) webkit_web_view_set_is_muted(view_, lParam != 0);
            return 1;
        case P::WM_LUMOBA_WEB_CLEAR_CACHE:
            ReplyMessage(0);
            if (view_) ClearWebCache(webkit_web_view_get_context(view_));
            return 0;
        case P::WM_LUMOBA_WEB_RELEASE_MEMORY:
            ReplyMessage(0);
            if (view_) ReleaseWebMemory(webkit_web_view_get_context(view_));
            return 0;
        case P::WM_LUMOBA_WEB_GUIDE:
            ReplyMessage(0);
            CallPageFunction(view_, "guide", g_variant_new_boolean(wParam != 0));
            return 0;
        default:
            return 0;
    }
}

// An adoption is checked before any reply, so a refusal reaches the sender as 0. An address that
// contains a NUL is refused. An accepted adoption is answered with 1 before AdoptTab runs.
LRESULT _New_ActiveCoreImpl::OnCopyData(WPARAM code, const COPYDATASTRUCT& cds) {
    if (code == P::CD_WEB_ADOPT_TAB) {
        const std::string url(static_cast<const char*>(cds.lpData ? cds.lpData : ""),
                              cds.lpData ? cds.cbData : 0);
        const auto tabId = static_cast<std::int64_t>(cds.dwData);
        if (!CanAdopt(tabId) || url.find('\0') != std::string::npos) return 0;
        ReplyMessage(1);
        AdoptTab(static_cast<int>(tabId), url);
        return 1;
    }
    // The text is taken by byte count, so a payload without a NUL terminator still reads
    // correctly, and a null pointer gives empty text.
    const std::string text(static_cast<const char*>(cds.lpData ? cds.lpData : ""),
                           cds.lpData ? cds.cbData : 0);
    switch (code) {
        case P::CD_WEB_PLACE: {
            // The rectangle {10,20,810,620}, for example, sizes the view at 800x600. The position
            // is only logged. The answer is 1 even when the size is refused.
            if (cds.cbData != sizeof(RECT) || !cds.lpData) return 0;  // malformed: dropped
            RECT r;
            std::memcpy(&r, cds.lpData, sizeof r);
            const int width = r.right - r.left;
            const int height = r.bottom - r.top;
            // A negative size cannot be given to GTK; the window keeps its size then.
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
        case P::CD_WEB_LOGIN:
            ReplyMessage(0);
            if (hiddenLogin_) SignIn(text);
            return 0;
        case P::CD_WEB_LOGOUT:
            ReplyMessage(0);
            if (hiddenLogin_) SignOut(text);
            return 0;
        case P::CD_WEB_OPEN_NEW_THREAD:
            ReplyMessage(0);
            OpenInZoneTab(text);
            return 0;
        case P::CD_WEB_CALL_FUNCTION: {
            ReplyMessage(0);
            if (const auto call = ParseFunctionCall(text))
                CallPageFunction(view_, call->func, PageText(call->params));
            return 0;
        }
        case P::CD_WEB_SHOW_INVITE:
            ReplyMessage(0);
            ShowMessageWindow(env_.context, env_.settings, frameWindow_, text);
            return 0;
        case P::CD_WEB_OPEN_DIALOG:
            ReplyMessage(0);
            CallPageFunction(view_, "openDialog", PageText(text));
            return 0;
        case P::CD_WEB_SET_ELEMENT_VALUE: {
            ReplyMessage(0);
            if (const auto request = ParseElementValue(text))
                SetPageElementValue(view_, request->elementId, request->value);
            return 0;
        }
        case P::CD_WEB_HOTKEY_TABLE:
            ReplyMessage(0);
            // When the table does not load, the failure is logged and the handler still answers 0.
            if (input_ && !input_->hotKeys().LoadHotKeys(text))
                g_debug("tab %d: hot-key table is not a JSON array", tabId_);
            return 0;
        case P::CD_WEB_HOTKEY_NOTICE:
            ReplyMessage(0);
            if (input_) input_->hotKeys().AddHotKey(text);
            return 0;
        case P::CD_WEB_POPUP_SITES:
            ReplyMessage(0);
            if (!SetAllowedPopupSites(text))
                g_debug("tab %d: the pop-up sites are not a JSON array", tabId_);
            return 0;
        case P::CD_WEB_DOWNLOAD_DECISION:
            ReplyMessage(0);
            // Only the texts "save" and "cancel" are acted on. dwData is passed on as it stands.
            if (env_.downloads && (text == "save" || text == "cancel"))
                env_.downloads->Decide(tabId_, cds.dwData, text == "save");
            return 0;
        default:
            return 0;
    }
}

}  // namespace Lumoba::Web
