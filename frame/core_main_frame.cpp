// The tab manager's own work: installing its messages and hooks, starting tabs,
// registering their windows, selecting, closing, and restarting a gone page, each
// of which runs through the tab table, the strips and the page area together.
// Reports of the tab processes are in tab_reports.cpp, navigation in
// tab_navigation.cpp, split screen in split_screen.cpp.
#include "frame/core_main_frame.h"

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "app/browser_process_launcher.h"
#include "dialogs/c_prompt_dlg.h"
#include "frame/internal_address.h"
#include "frame/main_frame.h"
#include "frame/tab_sender_rule.h"
#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "stores/settings_page.h"
#include "stores/settings_table.h"
#include "ui/container.h"

namespace Lumoba::Frame {
namespace P = Protocol;

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that
// instance; Instance() returns it.
Core_MainFrame* g_tabs = nullptr;

// Page synchronisation tells the user in a notice and the pages with 1263.
PageSync::ShowMessage SyncMessage(CMainFrame& frame) {
    // Captures the frame by reference, so the callback must not outlive it; an exception from the
    // notice is logged rather than passed on to page synchronisation.
    return [&frame](const std::string& text) {
        try {
            Dialog::CPromptDlg::ShowNotice(text, frame.GetGtkWindow());
        } catch (const std::exception& e) {
            g_warning("page synchronisation: notice: %s", e.what());
        }
    };
}

PageSync::SendPartner SyncSend() {
    // The on flag travels as lParam 1 or 0, with the partner's window as wParam.
    return [](HWND to, HWND partner, bool on) {
        SendToTab(to, P::WM_LUMOBA_WEB_SYNC_PARTNER, partner, on ? 1 : 0);
    };
}
}  // namespace

// Members are built in declaration order, table_ before strips_ before pages_, because each later
// part is handed the earlier ones; the event sets built here only store lambdas over this.
Core_MainFrame::Core_MainFrame(CMainFrame& frame, UI::Control& pageArea, ProcessStarter start)
    : frame_(frame),
      start_(std::move(start)),
      strips_(frame, table_, StripEvents()),
      pages_(frame, pageArea, table_, strips_, PageEvents()),
      sync_(SyncMessage(frame), SyncSend()),
      popups_(frame, Platform::ProgramDataFolder() / "popup-sites.json", PopupHooks()) {
    g_tabs = this;
}

Core_MainFrame::~Core_MainFrame() {
    // Teardown order: the limit notice goes, then the message registrations; the deadline handler
    // and hooks are reset only if Install finished, so the frame no longer calls into this object.
    ForgetLimitNotice();
    messages_.clear();
    if (installed_) SetTabMissedDeadlineHandler(nullptr);
    if (installed_) ClearHooks();
    if (g_tabs == this) g_tabs = nullptr;
}

// The hooks this manager owns (Install).
void Core_MainFrame::ClearHooks() {
    // Resets, one for one, the fourteen hooks Install sets; shortcut actions are not touched here.
    auto& hooks = frame_.Hooks();
    hooks.startHomeTab = nullptr;
    hooks.currentTab = nullptr;
    hooks.openAddress = nullptr;
    hooks.fullScreenChanged = nullptr;
    hooks.signedOut = nullptr;
    hooks.broadcastHotKey = nullptr;
    hooks.closeAllTabs = nullptr;
    hooks.tabNotify = nullptr;
    hooks.toggleSplitScreen = nullptr;
    hooks.currentTabWindow = nullptr;
    hooks.senderSpeaksForTab = nullptr;
    hooks.setTabsMuted = nullptr;
    hooks.postToTabs = nullptr;
    hooks.mayOpenPageWindow = nullptr;
}

Core_MainFrame* Core_MainFrame::Instance() { return g_tabs; }

void Core_MainFrame::Install() {
    // The messages first: when another part owns one, nothing of the frame is
    // changed yet.
    InstallMessages();
    InstallPageCommands();
    // A tab process that misses a deadline is handed to the page area, which keeps the
    // not-responding state and its notice.
    SetTabMissedDeadlineHandler([this](HWND web) { pages_.OnTabMissedDeadline(web); });
    auto& hooks = frame_.Hooks();
    // The window argument is ignored; the home tab always starts with kHomeTabId.
    hooks.startHomeTab = [this](HWND, const std::string& url) { return StartHomeTab(url); };
    hooks.currentTab = [this] { return CurrentTab(); };
    hooks.openAddress = [this](const std::string& a, int tab) { OpenAddress(a, tab); };
    hooks.fullScreenChanged = [this](bool on) { FullScreenChanged(on); };
    hooks.signedOut = [this] { LogoutCleanup(); };
    hooks.broadcastHotKey = [this](const std::string& notice) { BroadcastHotKeyNotice(notice); };
    hooks.closeAllTabs = [this] { CloseAllTabs(); };
    hooks.tabNotify = [this](UI::Notification& n) { return HandleNotify(n); };
    hooks.toggleSplitScreen = [this] { ToggleSplitScreen(); };
    hooks.currentTabWindow = [this] { return TabWindow(CurrentTab()); };
    // A report naming a tab is accepted only from the process behind that tab's registered window;
    // the warning is logged only when such a window exists.
    hooks.senderSpeaksForTab = [this](int id) {
        const HWND web = TabWindow(id);
        if (SenderSpeaksForWindow(web)) return true;
        // Before registration a tab has no window yet: nobody speaks for it.
        if (web)
            g_warning("a report about tab %d from process %d, which is not that tab's: dropped", id,
                      static_cast<int>(Platform::CurrentMessageSenderPid()));
        return false;
    };
    hooks.setTabsMuted = [this](bool muted) { SetTabsMuted(muted); };
    // Posted with zero wParam and lParam to each registered tab window.
    hooks.postToTabs = [this](UINT message) {
        ForEachTabWindow([message](int, HWND web) { Platform::PostMessage(web, message, 0, 0); });
    };
    hooks.mayOpenPageWindow = [this](int opener) { return MayOpenPageWindow(opener); };
    popups_.Install();
    frame_.SetShortcutAction(ToolbarShortcut::OpenSmallAccount, [this] { OpenSmallAccount(); });
    frame_.SetShortcutAction(ToolbarShortcut::TabLock, [this] { ToggleTabLock(-1); });
    frame_.SetShortcutAction(ToolbarShortcut::BeginnerGuide, [this] { BeginnerGuide(); });
    frame_.SetShortcutAction(ToolbarShortcut::SplitScreen, [this] { ToggleSplitScreen(); });
    frame_.SetShortcutAction(ToolbarShortcut::PageSync, [this] { SyncPages(); });

    // The right strip has its own "+", shown with the strip in split screen.
    strips_.AddRightAppendButton();
    SetHotKeyArray(Utils::BuildHotKeyTable(Utils::g_settingsTable));
    // Set last: if InstallMessages or InstallPageCommands throws, installed_ stays false and the
    // destructor leaves the hooks alone.
    installed_ = true;
}

bool Core_MainFrame::HandleNotify(UI::Notification& n) {
    // Only clicks with a sender count. A close button carries its strip's group name as control
    // name, so a click on one named "rightTabGroup" goes to CloseRightTab; the comma expressions
    // return true once handled.
    if (n.type != UI::NotifyType::kClick || !n.sender) return false;
    const std::string& name = n.sender->GetName();
    if (name == CMyTab::kLeftGroup) return CloseLeftTab(n.sender), true;
    if (name == CMyTab::kRightGroup) return CloseRightTab(n.sender), true;
    if (name == "appendLeftbtn") return AddLeftTab("about:blank"), true;
    if (name == "appendRightbtn") return AddRightTab("about:blank"), true;
    if (name == "btnGoBack") return GoBack(), true;
    if (name == "btnGoForward") return GoForward(), true;
    if (name == "btnRefresh") return Reload(), true;
    if (name == "btnStop") return Stop(), true;
    return false;
}

// What the strips ask of the tab manager.
TabStripEvents Core_MainFrame::StripEvents() {
    TabStripEvents e;
    e.select = [this](int id) { SelectTab(id); };
    e.hide = [this](int id) { HideWindowOf(id); };
    // Close requests from the strips go through CloseTab and so meet the same refusals as a click.
    e.close = [this](int id) { return CloseTab(id); };
    e.closeOthers = [this](int id) { CloseOtherTabs(id); };
    e.openSmall = [this](int id) { OpenSmallAccount(id); };
    return e;
}

// What the pages' notices and a page that went away ask of the tab manager.
PageAreaEvents Core_MainFrame::PageEvents() {
    PageAreaEvents e;
    e.reload = [this](int id) { ReloadGonePage(id); };
    e.close = [this](int id) { CloseTab(id); };
    e.closeStalled = [this](int id) { CloseStalledTab(id); };
    // A gone page stops its button's loading animation; the toolbar is refreshed only when that
    // tab is current.
    e.pageGone = [this](int id) {
        if (auto* tab = FindButton(id)) tab->SetLoading(false);
        if (id == CurrentTab()) RefreshToolbar();
    };
    return e;
}

// What the pop-up bar asks of the tab manager.
PopupBarHooks Core_MainFrame::PopupHooks() {
    PopupBarHooks h;
    h.currentTab = [this] { return CurrentTab(); };
    h.sendToTabs = [this](const std::string& sites) {
        BroadcastToTabs(P::CD_WEB_POPUP_SITES, sites);
    };
    h.relayout = [this] {
        LayoutPages();
        frame_.RepositionStatusBar();
    };
    return h;
}

// ---- buttons ------------------------------------------------------------------------

bool Core_MainFrame::StartHomeTab(const std::string& url) {
    // Kept even when the start fails, since ReloadGonePage restarts the home page from it.
    homeUrl_ = url;
    if (!start_ || !start_(url, kHomeTabId, frame_.GetHwnd())) {
        g_warning("the home tab's process did not start");
        return false;
    }
    strips_.AddHomeButton();
    return true;
}

bool Core_MainFrame::AddLeftTab(const std::string& url, bool launch) {
    return AddTab(false, url, launch);
}

bool Core_MainFrame::AddRightTab(const std::string& url, bool launch) {
    return AddTab(true, url, launch);
}

bool Core_MainFrame::AddTab(bool right, const std::string& url, bool launch, int sessionSlot) {
    if (!HasRoomForTab()) return false;
    // The button is made first because its tag is the tab's id; with launch false no process
    // starts and the button waits without a page.
    CMyTab* tab = strips_.AddOrdinaryButton(right);
    const int id = tab->GetTabId();
    tab->SetSessionSlot(sessionSlot);
    g_debug("tab %d added to the %s strip for %s", id, right ? "right" : "left", url.c_str());
    if (launch) {
        // Recorded before the start, so the expectation is in the table before the process can
        // register.
        table_.ExpectRegistration(id, url);
        if (!StartTabProcess(url.empty() ? "about:blank" : url, id, sessionSlot)) {
            g_warning("tab %d: its browser process did not start", id);
            return false;
        }
    }
    ResetToolbar();
    tab->SetActive(true);
    return true;
}

bool Core_MainFrame::AddAccountTab(std::map<std::string, std::string> credentials) {
    if (!HasRoomForTab()) return false;
    CMyTab* tab = strips_.AddOrdinaryButton(false);
    const int id = tab->GetTabId();
    // operator[] reads "url" before the map is moved below, and inserts an empty one when it is
    // missing.
    table_.ExpectRegistration(id, credentials["url"]);
    const bool started =
        startAccount_ ? startAccount_(id, frame_.GetHwnd(), std::move(credentials))
                      : App::StartBrowserProcess(id, frame_.GetHwnd(), std::move(credentials));
    if (!started) {
        g_warning("tab %d: the account's browser process did not start", id);
        return false;
    }
    ResetToolbar();
    tab->SetActive(true);
    return true;
}

bool Core_MainFrame::OpenInternalTab(int id) { return strips_.AddInternalButton(id); }

bool Core_MainFrame::AddZoneTab() {
    // Refused while signed out; no process is started here.
    if (!frame_.IsLoggedIn()) return false;
    strips_.AddZoneButton();
    return true;
}

// ---- shared state -------------------------------------------------------------------

bool Core_MainFrame::SetHotKeyArray(std::string_view jsonArray) {
    // The table checks the text first; when it is not a JSON array the frame's hot keys stay as
    // they were.
    if (!table_.SetHotKeyArray(jsonArray)) return false;
    frame_.HotKeys().LoadHotKeys(jsonArray);
    return true;
}

void Core_MainFrame::BroadcastHotKeyNotice(const std::string& notice) {
    table_.BroadcastHotKeyNotice(notice);
}

// ---- registration -------------------------------------------------------------------

LRESULT Core_MainFrame::RegisterSpare(WPARAM web) {
    // The reply of 0 goes out before any check, so the sender learns nothing of whether the window
    // was taken.
    Platform::ReplyMessage(0);
    if (!SenderMayRegisterWindow(static_cast<HWND>(web))) {
        g_warning("spare registration from process %d dropped",
                  static_cast<int>(Platform::CurrentMessageSenderPid()));
        return 0;
    }
    spareRegistered_(static_cast<HWND>(web));
    return 0;
}

LRESULT Core_MainFrame::RegisterTab(HWND web, LPARAM lParam) {
    Platform::ReplyMessage(0);
    // The low word is read as a signed 16-bit id and any nonzero high word asks for selection:
    // lParam 0x0001000A gives tab 10, selected, while a low word 0xFFFF gives -1, which is
    // ignored.
    const int id = static_cast<std::int16_t>(Platform::LOWORD(static_cast<std::uint64_t>(lParam)));
    const bool select = Platform::HIWORD(static_cast<std::uint64_t>(lParam)) != 0;
    if (id < 0 || web == 0) {
        g_debug("registration with tab id %d and window %#llx ignored", id,
                static_cast<unsigned long long>(web));
        return 0;
    }
    if (!SenderMayRegisterWindow(web)) {
        g_warning(
            "registration of window %#llx for tab %d from process %d dropped: not a tab "
            "process of this window",
            static_cast<unsigned long long>(web), id,
            static_cast<int>(Platform::CurrentMessageSenderPid()));
        return 0;
    }
    CMyTab* button = FindButton(id);
    if (!button) {
        // The user closed the tab while its process was starting.
        g_debug("tab %d has no button any more: its window is closed", id);
        // The late window is posted WM_CLOSE, since no button is left to show it.
        Platform::PostMessage(web, Platform::WM_CLOSE, 0, 0);
        return 0;
    }
    const auto claim = table_.Register(id, web, button);
    // An empty claim ends the registration here; a different earlier window of the same id is
    // closed, and the new one is attached.
    if (!claim) return 0;
    if (claim->replaced && claim->replaced != web)
        Platform::PostMessage(claim->replaced, Platform::WM_CLOSE, 0, 0);
    pages_.Attach(id, web);
    g_debug("tab %d registered: web window %#llx", id, static_cast<unsigned long long>(web));
    // Each registered window gets the shared state and mute flag, then the pop-up site list,
    // before it is shown.
    table_.SendSharedState(web, frame_.IsMuted());
    SendCopyDataToTab(web, P::CD_WEB_POPUP_SITES, 0, popups_.AllowedSitesJson());

    // Read before SelectTab can change the strip's current tab.
    const bool isCurrent = strips_.CurrentOf(button->IsRight()) == id;
    // Three cases: no selection wanted shows home and keeps this page hidden; an already current
    // tab needs ShowPageOf first, because SelectTab returns early for a current tab other than
    // home; otherwise SelectTab shows it.
    if (!select) {
        SelectTab(kHomeTabId);
        pages_.ShowPageOf(id, false);
    } else if (isCurrent) {
        pages_.ShowPageOf(id, true);
        SelectTab(id);
    } else {
        SelectTab(id);
    }
    LayoutPages();
    // Called after layout, and only when a different earlier window was replaced.
    if (claim->replaced && claim->replaced != web && windowReplaced_) windowReplaced_(id);
    return 0;
}

// ---- selection ------------------------------------------------------------------------

void Core_MainFrame::SetCurrentLook(int id, bool active) {
    if (auto* tab = FindButton(id)) tab->SetActive(active);
}

void Core_MainFrame::HideWindowOf(int id) {
    // Sent with lParam 0, where SelectTab sends 1 to the page that takes the focus.
    if (HWND web = TabWindow(id)) SendToTab(web, P::WM_LUMOBA_WEB_FOCUS, 0, 0);
    pages_.ShowPageOf(id, false);
    SetCurrentLook(id, false);
}

void Core_MainFrame::SelectTab(int id) {
    // Reselecting the current tab does nothing, except for home, which may be selected again;
    // unregistered or buttonless tabs cannot be selected.
    if (id == CurrentTab() && id != kHomeTabId) return;
    CMyTab* tab = FindButton(id);
    if (!tab || !IsRegistered(id)) return;
    const bool right = tab->IsRight();
    const int current = strips_.CurrentOf(right);
    // Only the previous current tab of the same strip is hidden, so the other strip's current page
    // stays shown.
    if (current >= 0 && current != id) {
        // For the right strip only a current tab that is still in it.
        CMyTab* old = FindButton(current);
        if (old && old->IsRight() == right) HideWindowOf(current);
    }
    strips_.SetCurrent(*tab);
    pages_.ShowPageOf(id, true);
    // The selected page takes the keyboard focus.
    if (HWND web = TabWindow(id)) SendToTab(web, P::WM_LUMOBA_WEB_FOCUS, 0, 1);
    g_debug("tab %d selected", id);
    frame_.CurrentTabChanged();
    RefreshToolbar();
    popups_.Refresh();
    LayoutPages();
}

// ---- closing ----------------------------------------------------------------------------

bool Core_MainFrame::CloseLeftTab(UI::Control* control) {
    CMyTab* tab = strips_.ButtonOf(control);
    // The side check keeps a left-group click from closing a right tab, and the reverse.
    return tab && !tab->IsRight() && CloseButton(tab);
}

bool Core_MainFrame::CloseRightTab(UI::Control* control) {
    CMyTab* tab = strips_.ButtonOf(control);
    return tab && tab->IsRight() && CloseButton(tab);
}

bool Core_MainFrame::CloseTab(int id) { return CloseButton(FindButton(id)); }

bool Core_MainFrame::CloseButton(CMyTab* tab) {
    UI::Container* strip = strips_.StripOf(tab);
    if (!strip) return false;
    const int id = tab->GetTabId();
    const bool right = tab->IsRight();
    // Locked tabs, and home and zone on the left strip, refuse; the caller gets false and nothing
    // changes.
    if (tab->IsLocked() || (!right && (id == kHomeTabId || id == kZoneTabId))) {
        g_debug("tab %d refuses to close", id);
        return false;
    }
    // The heir is selected before removal so the strip still has a current tab; the tab then
    // leaves the table, page area, strip, pop-up bar and new-window limit, in that order.
    if (strips_.CurrentOf(right) == id)
        if (const int heir = strips_.HeirOf(*tab); heir >= 0) SelectTab(heir);
    table_.Close(id);
    pages_.Erase(id);
    strips_.RemoveButton(*tab);
    popups_.Forget(id);
    newWindows_.Forget(id);
    g_debug("tab %d closed", id);
    RefreshToolbar();
    LayoutPages();
    return true;
}

void Core_MainFrame::CloseOtherTabs(int id) {
    CMyTab* keep = FindButton(id);
    if (!keep) return;
    // StripIds returns a vector by value, so removals during the loop do not disturb it; tabs that
    // refuse stay.
    for (int other : StripIds(keep->IsRight()))
        if (other != id) CloseTab(other);  // refusing tabs stay
    SelectTab(id);
}

void Core_MainFrame::LogoutCleanup() {
    // Home is selected first so the zone is no longer current; the zone is then removed directly,
    // because CloseButton refuses it.
    SelectTab(kHomeTabId);
    CMyTab* zone = strips_.ZoneButton();
    if (!zone) return;
    table_.Close(kZoneTabId);
    pages_.Erase(kZoneTabId);
    strips_.RemoveButton(*zone);
}

void Core_MainFrame::CloseAllTabs() {
    // Only the table, the pages and the current marks are cleared; the buttons stay.
    table_.CloseAll();
    pages_.Clear();
    strips_.ForgetCurrent();
    g_debug("all tabs closed");
}

namespace {

// True when `pid` runs this program (a tab process), not a process that took over
// the number of one that ended.
bool RunsThisProgram(pid_t pid) {
    // Any error reading either link counts as not this program, so in doubt no process is killed.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    const auto other = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return !ec && other == self;
}

}  // namespace

void Core_MainFrame::CloseStalledTab(int id) {
    const HWND web = TabWindow(id);
    const pid_t pid = Platform::ProcessOfWindow(web);
    // A window of this very process (never a real tab) is only closed.
    if (web && pid > 0 && pid != ::getpid() && RunsThisProgram(pid)) {
        g_message("tab %d: ending its process %d, which does not answer", id,
                  static_cast<int>(pid));
        ::kill(pid, SIGKILL);
    }
    // Tabs that refuse to close (home, locked) show the page-gone notice instead.
    CloseTab(id);
}

bool Core_MainFrame::ReloadGonePage(int id) {
    auto data = TabData(id);
    // Only a page marked gone is restarted; a live or unknown tab gives false.
    if (!data || !data->pageGone) return false;
    g_debug("tab %d: reloading its page", id);
    // Home restarts from homeUrl_ with its own id.
    if (id == kHomeTabId) return start_ && start_(homeUrl_, id, frame_.GetHwnd());
    // Ids from kSettingsTabId through kProtocolTabId are asked of the home process instead of
    // getting a process of their own.
    if (id >= kSettingsTabId && id <= kProtocolTabId) {
        // Internal pages are windows of the home process.
        HWND home = TabWindow(kHomeTabId);
        return home &&
               SendToTab(home, P::WM_LUMOBA_WEB_OPEN_SERVICE_PAGE, static_cast<WPARAM>(id), 0)
                   .has_value();
    }
    // Any other tab gets a new process for its last address, or about:blank, in the session slot
    // its button carries; a missing button means the shared slot 0.
    const std::string url = data->url.empty() ? "about:blank" : data->url;
    const CMyTab* tab = FindButton(id);
    return StartTabProcess(url, id, tab ? tab->GetSessionSlot() : 0);
}

}  // namespace Lumoba::Frame
