#pragma once
// The web core window of a tab: a WebKitWebView in a GtkPlug, which the main
// frame embeds into its page area, and the bus window through which the frame
// and this page talk. It carries out the frame's commands (navigation, focus,
// placement, script calls, favourites, hot keys, new web windows) and reports the
// page's events through WBEventDispatch.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "app/web_thread_param.h"
#include "browser/web_window_environment.h"
#include "platform/window_types.h"

namespace Lumoba::Web {

class CTranAccSync;
class HiddenLoginBrowser;
class PageLogin;
class PopupGuard;
class WBEventDispatch;
class WebInputTranslator;

class _New_ActiveCoreImpl {
  public:
    _New_ActiveCoreImpl(const App::WebThreadParam& param, const WebWindowEnvironment& env,
                        std::uint64_t threadHandle = 0);
    ~_New_ActiveCoreImpl();
    _New_ActiveCoreImpl(const _New_ActiveCoreImpl&) = delete;
    _New_ActiveCoreImpl& operator=(const _New_ActiveCoreImpl&) = delete;

    // Creates the plug, the view and the bus window, registers the window with
    // the web thread manager and announces it to the frame. False when the view
    // could not be made.
    bool Create();
    // Destroys the windows and unregisters the web thread (the process ends when
    // it was the last one). Runs `onDestroyed` once.
    void Destroy();

    Platform::HWND window() const { return window_; }
    Platform::HWND frameWindow() const { return frameWindow_; }
    int tabId() const { return tabId_; }
    WebKitWebView* view() const { return view_; }
    GtkWidget* plug() const { return plug_; }
    // The partner of page synchronisation (0x4EF) and the gear rate (0x4DA), kept
    // for the tools that use them.
    Platform::HWND syncPartner() const { return syncPartner_; }
    float gearRate() const { return gearRate_; }
    // The home tab's hidden login browser, or nullptr.
    HiddenLoginBrowser* hiddenLogin() const { return hiddenLogin_.get(); }

    std::function<void()> onDestroyed;

  private:
    // Registers the window with the frame (1225) for the current tab id.
    void Announce();
    // The spare window takes tab `tabId` and opens `url`; false when this window is
    // not the spare or the id is not usable.
    bool AdoptTab(int tabId, const std::string& url);
    bool CanAdopt(std::int64_t tabId) const;
    Platform::LRESULT OnMessage(Platform::UINT msg, Platform::WPARAM wParam,
                                Platform::LPARAM lParam);
    Platform::LRESULT OnCopyData(Platform::WPARAM code, const Platform::COPYDATASTRUCT& cds);
    void Navigate(const std::string& url);
    void NavigationCommand(Platform::WPARAM command);
    void AddToFavourites();
    void OpenServicePage(Platform::WPARAM page);
    void OpenInZoneTab(const std::string& url);
    void OnNewWindowRequested(const std::string& url);
    // Tells the frame that the page's new windows were refused (copy-data 1125).
    void ReportBlockedPopups(const std::string& site, unsigned count);
    void ShowPageGone();
    // Home tab: the automatic login with the remembered account of users.xml.
    void StartRememberedLogin();
    void SignIn(const std::string& request);
    void SignOut(const std::string& request);
    // Page synchronisation (1263): mirror this page's input to `partner` (0: stop).
    void SetSyncPartner(Platform::HWND partner);
    // Input mirrored by the partner page, replayed into this view.
    Platform::LRESULT OnMirroredInput(Platform::UINT msg, Platform::WPARAM wParam,
                                      Platform::LPARAM lParam);
    void MirrorInput(Platform::UINT msg, Platform::WPARAM wParam, Platform::LPARAM lParam);
    // The automatic login of the page, for the current tab id.
    void StartPageLogin();

    static void plug_destroyed_cb(GtkWidget*, gpointer self);
    static GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static gboolean key_press_cb(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean button_press_cb(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean scroll_cb(GtkWidget*, GdkEventScroll* event, gpointer self);
    static gboolean motion_cb(GtkWidget*, GdkEventMotion* event, gpointer self);

    int tabId_;
    std::string url_;
    std::string extraArg_;
    Platform::HWND frameWindow_;
    int displayIndex_;
    WebWindowEnvironment env_;
    std::uint64_t threadHandle_;
    GtkWidget* plug_ = nullptr;  // owns the view
    WebKitWebView* view_ = nullptr;
    Platform::HWND window_ = 0;
    std::unique_ptr<WBEventDispatch> events_;
    std::unique_ptr<WebInputTranslator> input_;
    std::unique_ptr<HiddenLoginBrowser> hiddenLogin_;
    Platform::HWND syncPartner_ = 0;
    std::unique_ptr<CTranAccSync> accelSync_;
    // The account's credentials when the window opened one.
    std::unique_ptr<App::LoginInfo> account_;
    std::unique_ptr<PageLogin> pageLogin_;
    // Decides which new windows the page may open (browser/popup_guard.h).
    std::unique_ptr<PopupGuard> popups_;
    // True while mirrored input is replayed into the view: those events are the
    // partner's, so they are neither mirrored nor taken as this page's commands.
    bool replaying_ = false;
    float gearRate_ = 1.0f;
    bool destroyed_ = false;
};

}  // namespace Lumoba::Web
