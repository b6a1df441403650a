// The tab manager: the tab table, the strips' buttons, selection, closing and
// locking, registration of tab windows and their placement in the page area.
// Reports of the tab processes are in tab_reports.cpp, navigation in
// tab_navigation.cpp, dragging and split screen in split_screen.cpp.
#include "frame/core_main_frame.h"

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "frame/internal_address.h"
#include "frame/main_frame.h"
#include "frame/page_host.h"
#include "frame/page_notice.h"
#include "frame/tab_sender_rule.h"
#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/settings_page.h"
#include "stores/settings_table.h"
#include "ui/callback_guard.h"
#include "ui/container.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {
namespace P = Protocol;

namespace {
Core_MainFrame* g_tabs = nullptr;
}  // namespace

// The page of one tab: the socket its web window is embedded in, and the notice
// shown instead when that window's process went away.
struct Core_MainFrame::TabPage {
    TabPage(GtkFixed* area, std::function<void()> reload, std::function<void()> close,
            std::function<void()> wait, std::function<void()> kill)
        : host(area),
          notice(area, kGoneText, {"重新加载", std::move(reload)}, {"关闭标签", std::move(close)}),
          stall(area, kStallText, {"等待", std::move(wait)}, {"关闭标签", std::move(kill)}) {
        notice.Show(false);
    }
    static constexpr const char* kGoneText = "页面已关闭";
    static constexpr const char* kStallText = "页面无响应";
    PageHost host;
    // Shown when the tab's process went away (crashed or killed).
    PageNotice notice;
    // Shown while the tab's process does not answer, unless the user chose to wait.
    PageNotice stall;
    bool notResponding = false;
    bool stallDismissed = false;
};

Core_MainFrame::Core_MainFrame(CMainFrame& frame, UI::Control& pageArea, ProcessStarter start)
    : frame_(frame),
      pageArea_(pageArea),
      start_(std::move(start)),
      strips_(frame, table_, StripEvents()) {
    area_ = gtk_fixed_new();
    pageArea_.SetNativeWidget(area_);
    gtk_widget_show(area_);
    g_signal_connect(area_, "size-allocate", G_CALLBACK(area_size_cb), this);
    // A socket leaves the area when its page's process went away.
    g_signal_connect(area_, "remove", G_CALLBACK(area_remove_cb), this);
    // The window destroys the area when it closes, which may be before this object goes.
    g_signal_connect(area_, "destroy", G_CALLBACK(area_destroyed_cb), this);

    g_tabs = this;
}

Core_MainFrame::~Core_MainFrame() {
    messages_.clear();
    if (checkPagesIdle_) g_source_remove(checkPagesIdle_);
    if (probeStalledTimer_) g_source_remove(probeStalledTimer_);
    if (installed_) SetTabMissedDeadlineHandler(nullptr);
    if (area_) g_signal_handlers_disconnect_by_data(area_, this);
    pages_.clear();
    if (installed_) ClearHooks();
    if (g_tabs == this) g_tabs = nullptr;
}

// The hooks this manager owns (Install).
void Core_MainFrame::ClearHooks() {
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
}

Core_MainFrame* Core_MainFrame::Instance() { return g_tabs; }

void Core_MainFrame::Install() {
    // The messages first: when another part owns one, nothing of the frame is
    // changed yet.
    InstallMessages();
    InstallPageCommands();
    SetTabMissedDeadlineHandler([this](HWND web) { OnTabMissedDeadline(web); });
    auto& hooks = frame_.Hooks();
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
    frame_.SetShortcutAction(ToolbarShortcut::OpenSmallAccount, [this] { OpenSmallAccount(); });
    frame_.SetShortcutAction(ToolbarShortcut::TabLock, [this] { ToggleTabLock(-1); });
    frame_.SetShortcutAction(ToolbarShortcut::BeginnerGuide, [this] { BeginnerGuide(); });
    frame_.SetShortcutAction(ToolbarShortcut::SplitScreen, [this] { ToggleSplitScreen(); });

    // The right strip has its own "+", shown with the strip in split screen.
    strips_.AddRightAppendButton();
    SetHotKeyArray(Utils::BuildHotKeyTable(Utils::g_settingsTable));
    installed_ = true;
}

bool Core_MainFrame::HandleNotify(UI::Notification& n) {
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
    e.close = [this](int id) { return CloseTab(id); };
    e.closeOthers = [this](int id) { CloseOtherTabs(id); };
    e.openSmall = [this](int id) { OpenSmallAccount(id); };
    return e;
}

// ---- buttons ------------------------------------------------------------------------

bool Core_MainFrame::StartHomeTab(const std::string& url) {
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

bool Core_MainFrame::AddTab(bool right, const std::string& url, bool launch) {
    CMyTab* tab = strips_.AddOrdinaryButton(right);
    const int id = tab->GetTabId();
    g_debug("tab %d added to the %s strip for %s", id, right ? "right" : "left", url.c_str());
    if (launch) {
        table_.ExpectRegistration(id, url);
        if (!start_ || !start_(url.empty() ? "about:blank" : url, id, frame_.GetHwnd())) {
            g_warning("tab %d: its browser process did not start", id);
            return false;
        }
    }
    ResetToolbar();
    tab->SetActive(true);
    return true;
}

bool Core_MainFrame::OpenInternalTab(int id) { return strips_.AddInternalButton(id); }

bool Core_MainFrame::AddZoneTab() {
    if (!frame_.IsLoggedIn()) return false;
    strips_.AddZoneButton();
    return true;
}

// ---- shared state -------------------------------------------------------------------

bool Core_MainFrame::SetHotKeyArray(std::string_view jsonArray) {
    if (!table_.SetHotKeyArray(jsonArray)) return false;
    frame_.HotKeys().LoadHotKeys(jsonArray);
    return true;
}

void Core_MainFrame::BroadcastHotKeyNotice(const std::string& notice) {
    table_.BroadcastHotKeyNotice(notice);
}

// ---- registration -------------------------------------------------------------------

LRESULT Core_MainFrame::RegisterSpare(WPARAM web) {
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
        Platform::PostMessage(web, Platform::WM_CLOSE, 0, 0);
        return 0;
    }
    const auto claim = table_.Register(id, web, button);
    if (!claim) return 0;
    if (claim->replaced && claim->replaced != web)
        Platform::PostMessage(claim->replaced, Platform::WM_CLOSE, 0, 0);
    auto& page = pages_[id];
    if (!page)
        page = std::make_unique<TabPage>(
            GTK_FIXED(area_), [this, id] { ReloadGonePage(id); }, [this, id] { CloseTab(id); },
            [this, id] { WaitForStalledTab(id); }, [this, id] { CloseStalledTab(id); });
    page->notResponding = false;
    if (!page->host.Attach(web)) g_warning("tab %d: its web window cannot be embedded", id);
    page->notice.Show(false);
    page->stall.Show(false);
    g_debug("tab %d registered: web window %#llx", id, static_cast<unsigned long long>(web));
    table_.SendSharedState(web, frame_.IsMuted());

    const bool isCurrent = strips_.CurrentOf(button->IsRight()) == id;
    if (!select) {
        SelectTab(kHomeTabId);
        ShowPageOf(id, false);
    } else if (isCurrent) {
        ShowPageOf(id, true);
        SelectTab(id);
    } else {
        SelectTab(id);
    }
    LayoutPages();
    return 0;
}

// ---- selection ------------------------------------------------------------------------

void Core_MainFrame::SetCurrentLook(int id, bool active) {
    if (auto* tab = FindButton(id)) tab->SetActive(active);
}

void Core_MainFrame::ShowPageOf(int id, bool show) {
    TabPage* page = PageOf(id);
    if (!page) return;
    auto data = TabData(id);
    const bool gone = data && data->pageGone;
    const bool stalled = !gone && page->notResponding && !page->stallDismissed;
    page->host.Show(show && !gone && !stalled);
    page->notice.Show(show && gone);
    page->stall.Show(show && stalled);
}

void Core_MainFrame::HideWindowOf(int id) {
    if (HWND web = TabWindow(id)) SendToTab(web, P::WM_LUMOBA_WEB_FOCUS, 0, 0);
    ShowPageOf(id, false);
    SetCurrentLook(id, false);
}

void Core_MainFrame::SelectTab(int id) {
    if (id == CurrentTab() && id != kHomeTabId) return;
    CMyTab* tab = FindButton(id);
    if (!tab || !IsRegistered(id)) return;
    const bool right = tab->IsRight();
    const int current = strips_.CurrentOf(right);
    if (current >= 0 && current != id) {
        // For the right strip only a current tab that is still in it.
        CMyTab* old = FindButton(current);
        if (old && old->IsRight() == right) HideWindowOf(current);
    }
    strips_.SetCurrent(*tab);
    ShowPageOf(id, true);
    // The selected page takes the keyboard focus.
    if (HWND web = TabWindow(id)) SendToTab(web, P::WM_LUMOBA_WEB_FOCUS, 0, 1);
    g_debug("tab %d selected", id);
    frame_.CurrentTabChanged();
    RefreshToolbar();
    LayoutPages();
}

// ---- closing ----------------------------------------------------------------------------

bool Core_MainFrame::CloseLeftTab(UI::Control* control) {
    CMyTab* tab = strips_.ButtonOf(control);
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
    if (tab->IsLocked() || (!right && (id == kHomeTabId || id == kZoneTabId))) {
        g_debug("tab %d refuses to close", id);
        return false;
    }
    if (strips_.CurrentOf(right) == id)
        if (const int heir = strips_.HeirOf(*tab); heir >= 0) SelectTab(heir);
    table_.Close(id);
    pages_.erase(id);
    strips_.RemoveButton(*tab);
    g_debug("tab %d closed", id);
    RefreshToolbar();
    LayoutPages();
    return true;
}

void Core_MainFrame::CloseOtherTabs(int id) {
    CMyTab* keep = FindButton(id);
    if (!keep) return;
    for (int other : StripIds(keep->IsRight()))
        if (other != id) CloseTab(other);  // refusing tabs stay
    SelectTab(id);
}

void Core_MainFrame::OpenSmallAccount() { OpenSmallAccount(CurrentTab()); }

void Core_MainFrame::OpenSmallAccount(int id) {
    if (id <= 5) return;
    auto data = TabData(id);
    CMyTab* tab = FindButton(id);
    if (!data || !tab) return;
    AddTab(tab->IsRight(), data->url, true);
}

void Core_MainFrame::LogoutCleanup() {
    SelectTab(kHomeTabId);
    CMyTab* zone = strips_.ZoneButton();
    if (!zone) return;
    table_.Close(kZoneTabId);
    pages_.erase(kZoneTabId);
    strips_.RemoveButton(*zone);
}

void Core_MainFrame::CloseAllTabs() {
    table_.CloseAll();
    pages_.clear();
    strips_.ForgetCurrent();
    g_debug("all tabs closed");
}

// ---- page area ------------------------------------------------------------------------

Core_MainFrame::TabPage* Core_MainFrame::PageOf(int id) {
    auto it = pages_.find(id);
    return it == pages_.end() ? nullptr : it->second.get();
}

UI::Rect Core_MainFrame::PageRect(UI::Control* control) const {
    // Area coordinates (the area covers the page container), clipped to it.
    const UI::Rect area = pageArea_.GetNativeRect();
    UI::Rect r = control->GetNativeRect();
    r.right = std::min(r.right, area.right);
    r.bottom = std::min(r.bottom, area.bottom);
    return {r.left - area.left, r.top - area.top, std::max(r.left, r.right) - area.left,
            std::max(r.top, r.bottom) - area.top};
}

void Core_MainFrame::LayoutPages() {
    if (!area_) return;
    auto place = [this](int id, const char* controlName) {
        TabPage* page = PageOf(id);
        UI::Control* control = frame_.FindControl(controlName);
        if (!page || !control) return;
        const UI::Rect r = PageRect(control);
        const Platform::RECT rect{r.left, r.top, r.right, r.bottom};
        page->notice.Place(rect);
        page->stall.Place(rect);
        if (auto data = TabData(id); data && !data->pageGone) page->host.Place(rect);
    };
    if (strips_.IsSplitScreen() && strips_.RightCurrent() >= 0)
        place(strips_.RightCurrent(), "rightWnd");
    if (strips_.LeftCurrent() >= 0) place(strips_.LeftCurrent(), "leftWnd");
}

void Core_MainFrame::area_destroyed_cb(GtkWidget*, gpointer self) {
    UI::GuardCallback("Core_MainFrame::area_destroyed_cb",
                      [self] { static_cast<Core_MainFrame*>(self)->area_ = nullptr; });
}

void Core_MainFrame::area_size_cb(GtkWidget*, GdkRectangle*, gpointer self) {
    UI::GuardCallback("Core_MainFrame::area_size_cb",
                      [self] { static_cast<Core_MainFrame*>(self)->LayoutPages(); });
}

void Core_MainFrame::area_remove_cb(GtkContainer*, GtkWidget*, gpointer self) {
    UI::GuardCallback("Core_MainFrame::area_remove_cb", [self] {
        auto* tabs = static_cast<Core_MainFrame*>(self);
        // Looked at once the socket is fully gone.
        if (!tabs->checkPagesIdle_) tabs->checkPagesIdle_ = g_idle_add(check_pages_cb, self);
    });
}

gboolean Core_MainFrame::check_pages_cb(gpointer self) {
    auto* tabs = static_cast<Core_MainFrame*>(self);
    tabs->checkPagesIdle_ = 0;
    UI::GuardCallback("Core_MainFrame::check_pages_cb", [tabs] {
        std::vector<int> gone;
        for (const auto& [id, page] : tabs->pages_)
            if (page->host.web() != 0 && !page->host.attached()) gone.push_back(id);
        for (int id : gone)
            if (auto data = tabs->TabData(id); data && !data->pageGone) tabs->OnPageGone(id);
    });
    return G_SOURCE_REMOVE;
}

void Core_MainFrame::OnPageGone(int id) {
    auto data = TabData(id);
    if (!data) return;
    data->pageGone = true;
    data->loaded = true;
    if (TabPage* page = PageOf(id)) page->notResponding = false;
    if (auto* tab = FindButton(id)) tab->SetLoading(false);
    g_message("tab %d: its page went away; showing the page-gone notice", id);
    const bool shown = strips_.IsShown(id);
    ShowPageOf(id, shown);
    LayoutPages();
    if (id == CurrentTab()) RefreshToolbar();
}

// ---- tabs that do not answer ----------------------------------------------------------

void Core_MainFrame::OnTabMissedDeadline(HWND web) {
    // Every tab of the stalled process is marked.
    for (int id : table_.TabsOfProcessOf(web)) SetNotResponding(id, true);
}

void Core_MainFrame::SetNotResponding(int id, bool on) {
    TabPage* page = PageOf(id);
    if (!page || IsPageGone(id)) return;
    if (on) page->stallDismissed = false;  // a new miss shows the notice again
    if (page->notResponding != on)
        g_message("tab %d: %s", id, on ? "not responding; showing the notice" : "responding again");
    page->notResponding = on;
    const bool shown = strips_.IsShown(id);
    ShowPageOf(id, shown);
    if (!on) LayoutPages();
    if (on && !probeStalledTimer_)
        probeStalledTimer_ = g_timeout_add(kStalledProbeIntervalMs, probe_stalled_cb, this);
}

gboolean Core_MainFrame::probe_stalled_cb(gpointer self) {
    auto* tabs = static_cast<Core_MainFrame*>(self);
    // A probe that failed keeps the timer (and the id held for it) for the next one.
    const bool keep = UI::GuardCallback("Core_MainFrame::probe_stalled_cb", true,
                                        [tabs] { return tabs->ProbeStalledTabs(); });
    if (!keep) tabs->probeStalledTimer_ = 0;
    return keep ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool Core_MainFrame::ProbeStalledTabs() {
    std::vector<std::pair<int, HWND>> stalled;
    for (const auto& [id, page] : pages_)
        if (page->notResponding) stalled.emplace_back(id, TabWindow(id));
    // A process still marked hung refuses at once; one that answered anything since
    // (its late answers included) gets a ping bounded by the deadline.
    for (const auto& [id, web] : stalled)
        if (web && SendToTab(web, Platform::WM_NULL, 0, 0)) SetNotResponding(id, false);
    for (const auto& [id, page] : pages_)
        if (page->notResponding) return true;
    return false;
}

bool Core_MainFrame::IsNotResponding(int id) const {
    auto it = pages_.find(id);
    return it != pages_.end() && it->second->notResponding;
}

bool Core_MainFrame::IsStallNoticeShown(int id) const {
    auto it = pages_.find(id);
    return it != pages_.end() && it->second->stall.IsShown();
}

void Core_MainFrame::WaitForStalledTab(int id) {
    TabPage* page = PageOf(id);
    if (!page || !page->notResponding) return;
    g_message("tab %d: waiting for it to answer", id);
    page->stallDismissed = true;
    const bool shown = strips_.IsShown(id);
    ShowPageOf(id, shown);
}

namespace {

// True when `pid` runs this program (a tab process), not a process that took over
// the number of one that ended.
bool RunsThisProgram(pid_t pid) {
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
    if (!data || !data->pageGone) return false;
    g_debug("tab %d: reloading its page", id);
    if (id == kHomeTabId) return start_ && start_(homeUrl_, id, frame_.GetHwnd());
    if (id >= kSettingsTabId && id <= kProtocolTabId) {
        // Internal pages are windows of the home process.
        HWND home = TabWindow(kHomeTabId);
        return home &&
               SendToTab(home, P::WM_LUMOBA_WEB_OPEN_SERVICE_PAGE, static_cast<WPARAM>(id), 0)
                   .has_value();
    }
    const std::string url = data->url.empty() ? "about:blank" : data->url;
    return start_ && start_(url, id, frame_.GetHwnd());
}

}  // namespace Lumoba::Frame
