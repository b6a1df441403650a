#pragma once
// Core_MainFrame: the tab manager of the main process. It owns three parts and
// runs what needs them together (registering, selecting, closing, reloading):
// - TabTable: the registered tabs, broadcasts, the state every new tab is sent;
// - TabStrips: the two strips' buttons, the current tab of each and the focus;
// - PageArea: one PageHost per tab in the page area and its notices.
// The reports the tab processes send and the toolbar's navigation are its own
// (tab_reports.cpp, tab_navigation.cpp).
//
// Each tab is a browser process; its web window registers with message 1225 and
// is then embedded (XEmbed) in the page area and told its rectangle (copy-data
// 1234). A tab whose process goes away keeps its button and shows the page-gone
// notice, from which it can be reloaded (a new process for its last address,
// same id) or closed.
//
//   Core_MainFrame tabs(frame, pageAreaControl, starter);
//   tabs.Install();           // registers the tab messages, sets its hooks
//   frame.ShowWindow();       // "windowinit" starts the home tab
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/c_pop_tab_menu.h"
#include "frame/c_my_tab.h"
#include "frame/message_receiver.h"
#include "frame/new_window_limit.h"
#include "frame/page_area.h"
#include "frame/page_sync.h"
#include "frame/popup_bar.h"
#include "frame/tab_entry.h"
#include "frame/tab_strips.h"
#include "frame/tab_table.h"
#include "platform/window_types.h"
#include "ui/rect.h"

namespace Lumoba::UI {
class Container;
class Control;
struct Notification;
}  // namespace Lumoba::UI

namespace Lumoba::Frame {

class CMainFrame;

using Platform::HWND;
using Platform::LPARAM;
using Platform::LRESULT;
using Platform::WPARAM;

class Core_MainFrame {
  public:
    // Most tabs open at once (the buttons of both strips together); a new one
    // beyond them is refused and the user is told (kTabLimitText).
    static constexpr std::size_t kMaxTabs = 30;
    static constexpr const char* kTabLimitText =
        "已打开 30 个标签页，达到上限。<n>请先关闭一些标签页，再打开新的。";

    // Starts a browser process showing `url` for tab `tabId`; true when started.
    using ProcessStarter = std::function<bool(const std::string& url, int tabId, HWND frame)>;

    // `pageArea` is the control over which the pages are shown (it holds
    // "leftWnd" and "rightWnd"). The frame must be created.
    Core_MainFrame(CMainFrame& frame, UI::Control& pageArea, ProcessStarter start);
    ~Core_MainFrame();
    Core_MainFrame(const Core_MainFrame&) = delete;
    Core_MainFrame& operator=(const Core_MainFrame&) = delete;

    // The process-wide tab manager, or nullptr.
    static Core_MainFrame* Instance();

    // Registers the tab messages and page commands with the frame's receiver and
    // sets the frame's hooks and shortcuts this manager owns; the destructor
    // takes them away again. Throws MessageRegistrationError when a message is
    // already owned by another part.
    void Install();
    // The spare browser process's window registered (message 1225 naming
    // Protocol::kSpareTabId) from a process allowed to register windows; without
    // this it registers as an ordinary tab would.
    void SetSpareRegistration(std::function<void(HWND web)> registered) {
        spareRegistered_ = std::move(registered);
    }
    // A tab that had a window took a new one over (its page was restarted in a
    // new process); called once the new window is registered.
    void SetWindowReplaced(std::function<void(int id)> replaced) {
        windowReplaced_ = std::move(replaced);
    }

    // ---- strips -----------------------------------------------------------------
    // Starts the home tab's process; the home button is made only when it started.
    bool StartHomeTab(const std::string& url);
    // A new ordinary tab at the end of a strip; with `launch` its process is
    // started. False when the start failed (the button stays, without a page).
    bool AddLeftTab(const std::string& url, bool launch = true);
    bool AddRightTab(const std::string& url, bool launch = true);
    // An account's page ("url" of `credentials`) in a new tab of the left strip,
    // its process given "userName", "password", "pageUserId" and "pagePasswordId"
    // through the private credential channel. False when it did not start.
    bool AddAccountTab(std::map<std::string, std::string> credentials);
    // Starts an account tab's process (by default App::StartBrowserProcess).
    using AccountStarter =
        std::function<bool(int tabId, HWND frame, std::map<std::string, std::string> credentials)>;
    void SetAccountStarter(AccountStarter start) { startAccount_ = std::move(start); }
    // An internal page's button (ids 2..4) in the left strip; false when it exists.
    bool OpenInternalTab(int id);
    // The zone button at position 1 of the left strip, only while signed in.
    bool AddZoneTab();
    // Close the tab of any control inside its button. False when it refuses.
    bool CloseLeftTab(UI::Control* control);
    bool CloseRightTab(UI::Control* control);
    bool CloseTab(int id);
    void SelectTab(int id);
    void ToggleTabLock(int id) { strips_.ToggleTabLock(id); }  // -1: the current tab
    void SetStripLocked(int id, bool locked) { strips_.SetStripLocked(id, locked); }
    void CloseOtherTabs(int id);
    // "开小号": a new tab in the strip of tab `id` (without an argument, the current
    // tab) for that tab's address, or the home page when it has none, whose
    // process keeps its own cookies and local storage in the lowest small-account
    // slot no tab uses (app/small_account_slots.h). False when every slot is taken
    // (the user is told) or the process did not start.
    bool OpenSmallAccount();
    bool OpenSmallAccount(int id);
    // Starts a small account's process (by default App::StartBrowserProcess with
    // the slot). A small account never takes the spare process, whose web data is
    // the shared one.
    using SmallAccountStarter =
        std::function<bool(const std::string& url, int tabId, HWND frame, int sessionSlot)>;
    void SetSmallAccountStarter(SmallAccountStarter start) { startSmall_ = std::move(start); }
    // The small-account slots of the tabs that have a button (a slot is taken from
    // the moment its tab is made until its button goes).
    std::vector<int> SessionSlotsInUse() const;
    void LogoutCleanup();
    // When the main window ends: every tab window is closed, the table emptied.
    void CloseAllTabs();
    // Wheel over a strip: direction 1 next tab, otherwise previous.
    void WheelSwitch(int direction, UI::Point pt) { strips_.WheelSwitch(direction, pt); }

    // ---- registration and reports -------------------------------------------------
    LRESULT RegisterTab(HWND web, LPARAM lParam);
    void OnTitle(int id, std::string_view text);
    void OnAddress(int id, std::string_view text, bool fromNavigation);
    void OnIcon(int id, std::string_view path);
    void OnNoIcon(int id);
    void OnLoading(int id, bool started);
    void OnNavState(int id, LPARAM code);
    // Page command 1005: a button without process after tab `opener`; the new id
    // or 1 when it could not be made (the tab limit, or more new windows of the
    // opener's pages than NewWindowLimit lets through).
    LRESULT OnNewTabId(int opener);
    // A page of tab `opener` asks for a new window: false when the main window
    // makes no more for that tab now (NewWindowLimit).
    bool MayOpenPageWindow(int opener);

    // ---- navigation ----------------------------------------------------------------
    void OpenAddress(const std::string& address, int target);
    void RefreshToolbar();
    void ResetToolbar();
    void GoBack();
    void GoForward();
    void Reload();
    void Stop();
    void GamesSearch(const std::string& text);
    void BeginnerGuide();

    // ---- split screen ------------------------------------------------------------
    void ToggleSplitScreen();
    bool IsSplitScreen() const { return strips_.IsSplitScreen(); }
    // The toolbar's "页面同步": pairs the current left and right pages.
    void SyncPages();
    const PageSync& PageSynchronisation() const { return sync_; }

    // ---- shared state and broadcasts -----------------------------------------------
    // The whole hot-key array as JSON text (sent to every tab now and to each
    // new one). False when it is not a JSON array.
    bool SetHotKeyArray(std::string_view jsonArray);
    // One changed notice: replaces its element and goes to every tab as 1058.
    void BroadcastHotKeyNotice(const std::string& notice);
    // Sends copy-data `code` with `payload` to every registered tab window; the
    // number of windows sent to. Safe with a table that changes meanwhile.
    std::size_t BroadcastToTabs(WPARAM code, std::string_view payload) {
        return table_.BroadcastToTabs(code, payload);
    }
    void ForEachTabWindow(const std::function<void(int id, HWND web)>& fn) const {
        table_.ForEachTabWindow(fn);
    }
    void FullScreenChanged(bool on);
    // Mutes or unmutes the pages of every tab (a tab that registers later follows
    // the frame's mute state).
    void SetTabsMuted(bool muted) { table_.SetTabsMuted(muted); }

    // ---- pop-ups -------------------------------------------------------------------
    // The bar that tells about the current tab's refused new windows.
    PopupBar& Popups() { return popups_; }

    // ---- queries ---------------------------------------------------------------------
    // The tab buttons of both strips.
    std::size_t TabCount() const;
    int CurrentTab() const { return strips_.CurrentTab(); }
    int LeftCurrent() const { return strips_.LeftCurrent(); }
    int RightCurrent() const { return strips_.RightCurrent(); }
    bool IsLeftFocused() const { return strips_.IsLeftFocused(); }
    bool IsRegistered(int id) const { return table_.IsRegistered(id); }
    HWND TabWindow(int id) const { return table_.TabWindow(id); }
    std::shared_ptr<CTabData> TabData(int id) const { return table_.TabData(id); }
    std::vector<int> RegisteredIds() const { return table_.RegisteredIds(); }
    // The button with this tag (items before the append button), or nullptr.
    CMyTab* FindButton(int id) const { return strips_.FindButton(id); }
    CMyTab* FindButtonIn(UI::Container* strip, int id) const {
        return strips_.FindButtonIn(strip, id);
    }
    // Tab ids of a strip, in order.
    std::vector<int> StripIds(bool right) const { return strips_.StripIds(right); }
    int PeekNextOrdinaryId() const { return strips_.PeekNextOrdinaryId(); }
    // The page of tab `id` went away and shows the notice.
    bool IsPageGone(int id) const { return table_.IsPageGone(id); }
    // Starts a new process for a gone page's last address with the same id.
    bool ReloadGonePage(int id);
    // The tab's process missed a deadline and has not answered since.
    bool IsNotResponding(int id) const { return pages_.IsNotResponding(id); }
    // The not-responding notice is shown in the tab's page area.
    bool IsStallNoticeShown(int id) const { return pages_.IsStallNoticeShown(id); }
    // The notice's buttons: keep waiting (the notice goes until the next missed
    // deadline), or end the tab's process and close the tab.
    void WaitForStalledTab(int id) { pages_.WaitForStalledTab(id); }
    void CloseStalledTab(int id);
    // Right-click menu of a button (also used by tests).
    Dialog::TabMenuActions MenuActions() { return strips_.MenuActions(); }
    // Places the current pages again, after the page area's layout changed.
    void LayoutPages() { pages_.LayoutPages(); }

  private:
    void InstallMessages();
    void InstallPageCommands();
    LRESULT RegisterSpare(WPARAM web);
    void ClearHooks();
    bool HandleNotify(UI::Notification& n);
    TabStripEvents StripEvents();
    PageAreaEvents PageEvents();
    // A new ordinary button; with `launch` its process is started, in the web-data
    // session `sessionSlot` (0 the shared one).
    bool AddTab(bool right, const std::string& url, bool launch, int sessionSlot = 0);
    // True when one more tab fits under kMaxTabs; otherwise tells the user (one
    // notice at a time) and returns false.
    bool HasRoomForTab();
    void ForgetLimitNotice();
    PopupBarHooks PopupHooks();
    bool StartTabProcess(const std::string& url, int id, int sessionSlot);
    bool CloseButton(CMyTab* tab);
    void SetCurrentLook(int id, bool active);
    void HideWindowOf(int id);

    CMainFrame& frame_;
    ProcessStarter start_;
    AccountStarter startAccount_;
    SmallAccountStarter startSmall_;

    TabTable table_;
    TabStrips strips_;  // after table_, which it looks at
    PageArea pages_;    // after strips_, which says which pages are shown
    PageSync sync_;
    PopupBar popups_;
    NewWindowLimit newWindows_;
    GtkWindow* limitNotice_ = nullptr;  // the tab-limit notice while it is open
    std::string homeUrl_;
    std::function<void(HWND web)> spareRegistered_;
    std::function<void(int id)> windowReplaced_;
    bool installed_ = false;
    MessageRegistrations messages_;  // the tab messages in the frame's receiver
};

}  // namespace Lumoba::Frame
