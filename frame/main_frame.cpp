#include "frame/main_frame.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstdio>

#include "addressbar/c_address_edit_ui.h"
#include "addressbar/game_requests.h"
#include "app/worker.h"
#include "dialogs/c_about_dlg.h"
#include "dialogs/c_dlg_mouse_record.h"
#include "dialogs/c_exit_prompt_dlg.h"
#include "dialogs/c_fullscreen_prompt.h"
#include "dialogs/c_prompt_dlg.h"
#include "dialogs/c_status_text_dlg.h"
#include "dialogs/dialog_hooks.h"
#include "dialogs/my_message_box.h"
#include "frame/bundled_tool.h"
#include "frame/c_avatar_label.h"
#include "frame/c_login_avatar.h"
#include "frame/c_my_appden_btn.h"
#include "frame/cleaning_tools.h"
#include "frame/frame_reply_ui.h"
#include "frame/web_active_wnd.h"
#include "frame/x11_boss_key.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "platform/registry.h"
#include "service/router_method.h"
#include "service/service_endpoints.h"
#include "stores/desktop_table.h"
#include "stores/settings_flush.h"
#include "stores/settings_page.h"
#include "stores/settings_table.h"
#include "stores/users_property_tree_mgr.h"
#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/container.h"
#include "ui/edit.h"
#include "ui/key_stroke.h"
#include "ui/login_layout.h"
#include "ui/option.h"
#include "ui/special_button_ui.h"
#include "ui/special_option_ui.h"
#include "ui/sys_horizontal_layout.h"
#include "ui/tab_layout.h"

namespace Lumoba::Frame {
namespace {

CMainFrame* g_instance = nullptr;

// The window's looks while restored and while maximised.
constexpr UI::Rect kRestoredSizeBox{5, 5, 5, 5};
constexpr const char* kRestoredBg = "file='MESSAGE_MAIN_BG.png' corner='5,50,5,5'";
constexpr const char* kZoomedBg =
    "file='MESSAGE_MAIN_BG.png' source='6,6,1087,494' corner='10,10,10,10'";
constexpr const char* kDefaultAvatar = "LUMOBA_DEAULT_AVATAR_BG.png";
// The version the About box shows when the installed version is not recorded.
constexpr const char* kFallbackVersion = "v1.02.03";
std::string InstalledVersion() {
    auto key = Platform::RegistryKey::Open(Platform::HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
    if (!key) return {};
    return key->ReadString("Version").value_or("");
}

}  // namespace

CMainFrame::CMainFrame(MainFrameHooks hooks)
    : hooks_(std::move(hooks)),
      router_(Service::Endpoints().RouterUrl(), [](std::int32_t id, const std::string& url) {
          if (!Thread::PostWorkJob(id, url))
              g_debug("main frame: the workers are not running; request %d dropped", id);
      }) {
    settings_ = std::make_unique<Utils::CSettingPropertyTreeMgr>(Utils::SettingsFilePath());
    Utils::g_settingsTable = settings_->Table();
    replyUi_ = std::make_unique<FrameReplyUi>([this] { return GetGtkWindow(); });
    replies_.SetUi(replyUi_.get());
    RegisterMessages();
    RegisterPageCommands();
    BuildShortcutActions();
    g_instance = this;
}

CMainFrame::~CMainFrame() {
    // Closing the window runs OnFinalMessage while this object is still whole.
    if (IsCreated()) DestroyNow();
    if (settings_) Utils::CloseSettingsStore(settings_, Utils::g_settingsTable);
    if (g_instance == this) g_instance = nullptr;
}

CMainFrame* CMainFrame::Instance() { return g_instance; }

UI::Control* CMainFrame::CreateControl(std::string_view cls) {
    using UI::EqualsNoCase;
    if (EqualsNoCase(cls, "SysHorizontalLayout")) return new UI::CSysHorizontalLayout;
    if (EqualsNoCase(cls, "LoginIn")) {
        auto* login = new UI::CLoginLayout;
        // The sign-in area opens the login dialog, as message 1257 does; while
        // signed in it opens the menu under the avatar (sign out, settings, ...).
        login->SetOnPress([this] {
            if (loggedIn_ && hooks_.showAvatarMenu) {
                hooks_.showAvatarMenu();
            } else {
                Platform::PostMessage(hwnd_, Protocol::WM_LUMOBA_SHOW_LOGIN, 0, 0);
            }
        });
        return login;
    }
    if (EqualsNoCase(cls, "MyAppenBtn")) return new CMyAppdenBtn;
    if (EqualsNoCase(cls, "LoginAvatar")) return new CLoginAvatar;
    if (EqualsNoCase(cls, "AvatarBase")) return new CAvatarLabel;
    if (EqualsNoCase(cls, "SpecialButton")) return new UI::CSpecialButtonUI;
    if (EqualsNoCase(cls, "SpecialOption")) return new UI::CSpecialOptionUI;
    if (EqualsNoCase(cls, "AddressEditUI")) return new AddressBar::CAddressEditUI;
    return nullptr;
}

void CMainFrame::InitWindow() {
    // Controls; a missing one fails the window with a LayoutError.
    bg_ = &RequireControl<UI::Container>("bg");
    header_ = &RequireControl("header");
    main_ = &RequireControl("main");
    tabHead_ = &RequireControl("tabHead");
    leftTab_ = &RequireControl<UI::Container>("leftTab");
    rightTab_ = &RequireControl<UI::Container>("rightTab");
    address_ = &RequireControl<UI::Edit>("editAddress1");
    addressIcon_ = &RequireControl("addressIcon");
    addressGif_ = &RequireControl("addressGif");
    btnGoBack_ = &RequireControl("btnGoBack");
    btnGoForward_ = &RequireControl("btnGoForward");
    btnRefresh_ = &RequireControl("btnRefresh");
    btnStop_ = &RequireControl("btnStop");
    displayGearBtn_ = &RequireControl("displayGearBtn");
    btnGear_ = &RequireControl("btnGear");
    switchMaxAndRestore_ = &RequireControl<UI::TabLayout>("switchMaxAndRestore");
    splitHead_ = &RequireControl("splitHead");
    splitBody_ = &RequireControl("splitBody");
    leftWnd_ = &RequireControl("leftWnd");
    rightWnd_ = &RequireControl("rightWnd");
    tabRight_ = &RequireControl("tabRight");
    mainRight_ = &RequireControl("mainRight");
    rememberPasswordLayout_ = &RequireControl("rememberPasswordLayout");

    g_signal_connect(GetSurface(), "event", G_CALLBACK(surface_event_cb), this);
    OnNotify(UI::NotifyType::kTextChanged, "editAddress1",
             [this](UI::Notification&) { addressTyped_ = true; });
    // The focus moving elsewhere in the window ends the typing; the window as a
    // whole losing the focus (another program is used for a while) does not.
    OnNotify(UI::NotifyType::kKillFocus, "editAddress1", [this](UI::Notification&) {
        if (gtk_window_is_active(GetGtkWindow())) addressTyped_ = false;
    });
    // The address bar's game suggestions: lookups go out through the workers, and
    // their replies come back through the reply dispatcher.
    if (auto* bar = dynamic_cast<AddressBar::CAddressEditUI*>(address_)) {
        bar->SetHooks(
            {.gamesSearch = [this] { HandleCustomMessage(Protocol::WM_LUMOBA_GAMES_SEARCH, 0, 0); },
             .requestGames = AddressBar::SendGameLookup});
    }
    replies_.RegisterHandler(Service::kAppGetName,
                             [](std::int32_t number, const Json::Value& reply) {
                                 if (auto* bar = AddressBar::ActiveAddressBar())
                                     bar->OnGameReply(number, reply);
                             });

    // The in-program shortcuts. (The account folder is built by its own part;
    // there is no system mixer: mute works on the tabs' own sound.)
    LoadHotKeysFromSettings();
    muted_ = false;

    // The local stores: users.xml once through its store (the canonical form), and
    // the page desktop's table in url.db, whose session stays open.
    Utils::RewriteUsersFile(Utils::UsersFilePath());
    desktop_ = std::make_unique<Utils::DesktopTable>(Utils::DesktopDatabasePath());
    if (!desktop_->IsOpen()) std::fprintf(stderr, "main frame: the desktop table is not open\n");

    // The left strip starts with only its "+" button; the right strip is for
    // split screen.
    leftTab_->RemoveAll();
    auto* append = new CMyAppdenBtn;
    append->SetButtonName("appendLeftbtn");
    leftTab_->Add(append);
    rightTab_->SetVisible(false);

    // The status bar, an area of this window over the bottom left of the page,
    // and the tab-move window placed relative to this window, so it gets its X
    // window first.
    gtk_widget_realize(GTK_WIDGET(GetGtkWindow()));
    Dialog::CStatusTextDlg::Instance().CreateFor(GetGtkWindow(), GTK_FIXED(GetSurface()));
    tabMoveWnd_ = std::make_unique<WebActiveWnd>();
    tabMoveWnd_->Create(GetGtkWindow(), "Web_ActiveWnd", UI::WindowKind::Overlay);

    auto& dialogHooks = Dialog::Hooks();
    dialogHooks.mainFrame = [this] { return GetGtkWindow(); };
    dialogHooks.setPopConfirm = [](bool ask) { Utils::PutSetting("bPopConfirm", ask); };
    dialogHooks.leaveFullScreen = [this] { LeaveFullScreen(); };

    bossKey_ = std::make_unique<X11BossKey>([this] { ToggleBossVisibility(); });
    Utils::RegisterStoredBossKey(Utils::g_settingsTable, *bossKey_);

    // The bus window that receives the messages of the tab processes, workers
    // and dialogs, then the workers that send their replies to it.
    Platform::AttachThreadToMainContext();
    hwnd_ = Platform::CreateMessageWindow([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
        return HandleCustomMessage(msg, wParam, lParam);
    });
    if (!Thread::StartWorkers(hwnd_)) std::fprintf(stderr, "main frame: workers did not start\n");
    initialised_ = true;
    // The window was laid out when it was realised, before it was initialised.
    RepositionStatusBar();
}

void CMainFrame::LoadHotKeysFromSettings() {
    hotKeys_.LoadHotKeys(Utils::BuildHotKeyTable(Utils::g_settingsTable));
}

void CMainFrame::OnWindowInit() {
    loggedIn_ = false;
    userId_ = -1;
    router_.SetCurrentUserId(userId_);
    if (hooks_.startHomeTab) {
        // The home tab's button belongs to the tab strip, which makes it when
        // the start succeeded.
        if (!hooks_.startHomeTab(hwnd_, Service::ServiceUrl(Service::kHomePagePath)))
            std::fprintf(stderr, "main frame: the home tab did not start\n");
    }
    aboutVersion_ = InstalledVersion();
    if (aboutVersion_.empty()) aboutVersion_ = kFallbackVersion;
    try {
        Dialog::CAboutDlg::GetOrCreate(aboutVersion_, GetGtkWindow());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main frame: About box: %s\n", e.what());
    }
}

// ---- notifications ------------------------------------------------------------

void CMainFrame::Notify(UI::Notification& n) {
    using namespace UI::NotifyType;
    if (hooks_.downloadBarNotify && hooks_.downloadBarNotify(n)) return;
    if (hooks_.gearNotify && hooks_.gearNotify(n)) return;
    if (hooks_.tabNotify && hooks_.tabNotify(n)) return;
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == kWindowInit) {
        OnWindowInit();
    } else if (n.type == kClick) {
        OnClick(n);
    } else if (n.type == kReturn && n.sender == address_) {
        addressTyped_ = false;  // the page's reports show the address it goes to
        OpenAddress(AddressBar::AddressToOpen(address_->GetText()), CurrentTab());
    } else if (n.type == kSelectChanged && name == "btnAccountBox") {
        auto* option = dynamic_cast<UI::Option*>(n.sender);
        if (auto* folder = FindControl("accountFolderLayout"); folder && option)
            folder->SetVisible(option->IsSelected());
    }
    // "textchanged" of the address bar (game lookup), "selectchanged" of
    // "moveItem" (account folder) and "scroll" of the tab buttons are handled by
    // their parts, which subscribe with OnNotify.
}

void CMainFrame::OnClick(UI::Notification& n) {
    const std::string& name = n.sender->GetName();
    if (name == "btnClose") {
        RequestClose();
    } else if (name == "btnMin") {
        Minimize();
    } else if (name == "btnMax") {
        Maximize();
    } else if (name == "btnRestore") {
        Restore();
    } else if (name == "btnFullScreen") {
        ToggleFullScreen();
    } else if (name == "btnMessageAndInvite") {
        if (!loggedIn_) {
            HandleCustomMessage(Protocol::WM_LUMOBA_SHOW_LOGIN, 0, 0);
        } else {
            hooks_.openMessages ? hooks_.openMessages() : ShowNotice(kNotImplementedText);
        }
    } else if (name == "appendLeftbtn" || name == "appendRightbtn") {
        OpenAddress("about:blank", -1);
    } else if (name == "btnService") {
        OpenAddress(Service::ServiceUrl(Service::kServiceRootPath), -1);
    } else if (name == "rememberCancelBtn" || name == "rememberCloseBtn") {
        rememberPasswordLayout_->SetVisible(false);
    } else if (name == "rememberOkBtn") {
        rememberPasswordLayout_->SetVisible(false);
        // The remember bar (remember_bar.h) saves the detected account first.
    } else if (n.sender->GetParent() &&
               static_cast<UI::Control*>(n.sender->GetParent())->GetUserData() ==
                   "shortCutContainer") {
        RunToolbarShortcut(n.sender->GetToolTip());
    } else if (name == "bkskinbtn" || name == "btnChangeSkin" || name == "btnSpeedUp" ||
               name == "btnGear" || name == "displayGearBtn" || name == "btnGoBack" ||
               name == "btnGoForward" || name == "btnRefresh" || name == "btnStop") {
        // Skin changes are not offered; the gear and navigation buttons land here
        // only in a frame whose owners did not take their clicks with OnNotify.
        ShowNotice(kNotImplementedText);
    }
    // Tab close buttons ("leftTabGroup"/"rightTabGroup") and the account folder's
    // buttons are handled by the tab manager and the account folder.
}

void CMainFrame::ShowNotice(const std::string& text) {
    try {
        Dialog::CPromptDlg::ShowNotice(text, GetGtkWindow());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main frame: notice: %s\n", e.what());
    }
}

void CMainFrame::ShowMessageBox(const std::string& text) {
    int result = -1;
    try {
        Dialog::MyMessageBox box(GetGtkWindow(), 0, text, &result, 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main frame: message box: %s\n", e.what());
    }
}

void CMainFrame::OpenAddress(const std::string& address, int tabId) {
    if (hooks_.openAddress) {
        hooks_.openAddress(address, tabId);
    } else {
        ShowNotice(kNotImplementedText);
    }
}

bool CMainFrame::IsAddressBarEditing() const {
    if (!address_ || !address_->GetEntry()) return false;
    return addressKeepFocus_ ||
           (addressTyped_ && gtk_widget_is_focus(GTK_WIDGET(address_->GetEntry())));
}

void CMainFrame::EndAddressBarEditing() {
    addressKeepFocus_ = false;
    addressTyped_ = false;
}

void CMainFrame::CurrentTabChanged() {
    EndAddressBarEditing();
    if (auto& bar = Dialog::CStatusTextDlg::Instance(); bar.IsCreated()) {
        bar.SetStatusText(std::string());
        bar.HideProgress();
    }
}

gboolean CMainFrame::surface_event_cb(GtkWidget*, GdkEvent* event, gpointer self) {
    // A left press anywhere in the window (outside the address bar's own editor,
    // which keeps its events) clears the keep-focus mark; the press then takes its
    // usual way.
    return UI::GuardCallback("CMainFrame::surface_event_cb", FALSE, [&]() -> gboolean {
        if (event->type == GDK_BUTTON_PRESS && event->button.button == 1)
            static_cast<CMainFrame*>(self)->addressKeepFocus_ = false;
        return FALSE;
    });
}

int CMainFrame::CurrentTab() const { return hooks_.currentTab ? hooks_.currentTab() : 0; }

// ---- toolbar shortcuts ------------------------------------------------------------

void CMainFrame::BuildShortcutActions() {
    for (auto& action : shortcutActions_) action = [this] { ShowNotice(kNotImplementedText); };
    auto set = [this](ToolbarShortcut s, std::function<void()> f) {
        shortcutActions_[static_cast<std::size_t>(s)] = std::move(f);
    };
    set(ToolbarShortcut::IdCard, [this] { OpenAddress("lumoba://id", 0); });
    set(ToolbarShortcut::RecordVideo, [this] { ShowNotice(kRecordNotImplementedText); });
    set(ToolbarShortcut::Mute, [this] { ToggleMute(); });
    set(ToolbarShortcut::FullScreen, [this] { ToggleFullScreen(); });
    set(ToolbarShortcut::Strategy, [] {});
    set(ToolbarShortcut::Screenshot,
        [] { StartBundledTool(Platform::ExecutableFolder(), "Pictor"); });
    set(ToolbarShortcut::MouseRecord,
        [this] { Dialog::CDlgMouseRecord::Open(GetGtkWindow(), Platform::ProgramDataFolder()); });
    set(ToolbarShortcut::AutoSend,
        [] { StartBundledTool(Platform::ExecutableFolder(), "Chorus"); });
    auto postToTabs = [this](UINT message) {
        if (hooks_.postToTabs) hooks_.postToTabs(message);
    };
    set(ToolbarShortcut::ClearCache,
        [this, postToTabs] { ClearCacheAfterQuestion(GetGtkWindow(), postToTabs); });
    set(ToolbarShortcut::CleanMemory,
        [this, postToTabs] { CleanMemoryAfterQuestion(GetGtkWindow(), postToTabs); });
}

void CMainFrame::SetShortcutAction(ToolbarShortcut which, std::function<void()> action) {
    shortcutActions_[static_cast<std::size_t>(which)] = std::move(action);
}

void CMainFrame::RunToolbarShortcut(std::string_view tooltip) {
    const auto which = FindToolbarShortcut(tooltip);
    if (!which) return;
    if (auto& action = shortcutActions_[static_cast<std::size_t>(*which)]) action();
}

void CMainFrame::ToggleMute() {
    // Only the pages' own sound: the user's system volume is never touched.
    muted_ = !muted_;
    if (hooks_.setTabsMuted) hooks_.setTabsMuted(muted_);
    ShowMuteState();
}

void CMainFrame::ShowMuteState() {
    // The toolbar's mute items (found by their tool tip, like their clicks) are
    // lit while the pages are muted.
    auto* shortcuts = FindControl<UI::Container>("shortCuts");
    if (!shortcuts) return;
    for (int i = 0; i < shortcuts->GetCount(); ++i) {
        UI::Control* item = shortcuts->GetItemAt(i);
        if (!item || item->GetToolTip() != kMuteTooltip) continue;
        if (muted_) {
            if (item->GetBkColor() != kMutedColour) unmutedColour_ = item->GetBkColor();
            item->SetBkColor(kMutedColour);
        } else if (item->GetBkColor() == kMutedColour) {
            item->SetBkColor(unmutedColour_);
        }
    }
}

// ---- closing ------------------------------------------------------------------

bool CMainFrame::OnCloseRequest() {
    // A second close while the question is open (another Alt+F4) is ignored.
    if (closePromptOpen_) return false;
    if (closeWithoutPrompt_) return true;
    bool ask = false;
    Utils::GetSettingBool("bPopConfirm", ask);
    if (!ask) return true;
    closePromptOpen_ = true;
    int result = -1;
    try {
        Dialog::CExitPromptDlg prompt(&result, GetGtkWindow());
    } catch (const std::exception& e) {
        // Without its question the window must still be closable.
        std::fprintf(stderr, "main frame: exit prompt: %s\n", e.what());
        result = 1;
    }
    closePromptOpen_ = false;
    return result == 1;
}

void CMainFrame::CloseWithoutPrompt() {
    closeWithoutPrompt_ = true;
    RequestClose();
}

void CMainFrame::OnFinalMessage() {
    initialised_ = false;
    if (hooks_.closeAllTabs) hooks_.closeAllTabs();
    if (bossKey_) bossKey_->UnregisterBossKey();
    bossKey_.reset();
    if (auto* about = Dialog::CAboutDlg::Existing(); about && about->IsCreated())
        about->ShowWindow(false);
    if (auto& bar = Dialog::CStatusTextDlg::Instance(); bar.IsCreated()) bar.ShowWindow(false);
    tabMoveWnd_.reset();
    auto& dialogHooks = Dialog::Hooks();
    dialogHooks.mainFrame = nullptr;
    dialogHooks.setPopConfirm = nullptr;
    dialogHooks.leaveFullScreen = nullptr;
    Thread::StopWorkers();
    if (hwnd_) Platform::DestroyMessageWindow(hwnd_);
    hwnd_ = 0;
    if (settings_) Utils::CloseSettingsStore(settings_, Utils::g_settingsTable);
    if (hooks_.onFinal) hooks_.onFinal();
}

// ---- frame looks ----------------------------------------------------------------

void CMainFrame::SetFrameLook(bool zoomed) {
    if (zoomed) {
        SetSizeBox({0, 0, 0, 0});
        bg_->SetInset({0, 0, 0, 0});
        bg_->SetBkImage(kZoomedBg);
        switchMaxAndRestore_->SelectItem(1);
    } else {
        SetSizeBox(kRestoredSizeBox);
        bg_->SetInset(kRestoredSizeBox);
        bg_->SetBkImage(kRestoredBg);
        switchMaxAndRestore_->SelectItem(0);
    }
}

void CMainFrame::OnZoomChanged(bool zoomed) {
    if (!bg_) return;
    SetFrameLook(zoomed);
    RepositionStatusBar();
}

void CMainFrame::OnSize(int, int) {
    if (initialised_) RepositionStatusBar();
}

void CMainFrame::RepositionStatusBar() {
    // The pages' row: the page area less the remember-password and download bars.
    const UI::Control* pages = FindControl("pageRow");
    if (!pages) pages = FindControl("main");
    if (!IsCreated() || !pages) return;
    Dialog::CStatusTextDlg::Instance().Reposition(pages->GetPos(), IsZoomed() || fullScreen_);
}

// ---- full screen ------------------------------------------------------------------

void CMainFrame::ToggleFullScreen() { fullScreen_ ? LeaveFullScreen() : EnterFullScreen(); }

void CMainFrame::EnterFullScreen() {
    if (fullScreen_ || !IsCreated()) return;
    header_->SetVisible(false);
    savedWindowRect_ = GetWindowRect();
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(GetGtkWindow()));
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(GetGtkWindow()));
    GdkMonitor* monitor = gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow)
                                    : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle screen{0, 0, 1280, 800};
    if (monitor) gdk_monitor_get_geometry(monitor, &screen);
    // A few pixels beyond every edge, so the rounded corners and the frame's edge
    // lie off the screen.
    MoveWindow(screen.x - 4, screen.y - 4, screen.width + 6, screen.height + 6);
    SetSizeBox({0, 0, 0, 0});
    bg_->SetInset({0, 0, 0, 0});
    try {
        Dialog::CFullscreenPrompt::Instance(GetGtkWindow()).ShowPrompt();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main frame: full-screen notice: %s\n", e.what());
    }
    fullScreen_ = true;
    if (hooks_.fullScreenChanged) hooks_.fullScreenChanged(true);
    RepositionStatusBar();
}

void CMainFrame::LeaveFullScreen() {
    if (!fullScreen_ || !IsCreated()) return;
    gtk_window_present(GetGtkWindow());
    header_->SetVisible(true);
    const UI::Rect& r = savedWindowRect_;
    MoveWindow(r.left, r.top, r.Width(), r.Height());
    SetFrameLook(IsZoomed());
    try {
        Dialog::CFullscreenPrompt::Instance(GetGtkWindow()).HidePrompt();
    } catch (const std::exception&) {
    }
    fullScreen_ = false;
    if (hooks_.fullScreenChanged) hooks_.fullScreenChanged(false);
    RepositionStatusBar();
}

// ---- boss key -------------------------------------------------------------------

void CMainFrame::ToggleBossVisibility() {
    if (!IsCreated()) return;
    if (bossVisible_) {
        ShowWindow(false);  // the status bar, an area of this window, goes with it
        try {
            Dialog::CFullscreenPrompt::Instance(GetGtkWindow()).HidePrompt();
        } catch (const std::exception&) {
        }
    } else {
        ShowWindow(true);
        RepositionStatusBar();
    }
    bossVisible_ = !bossVisible_;
}

bool CMainFrame::IsBossKeyRegistered() const { return bossKey_ && bossKey_->IsRegistered(); }

// ---- keys ---------------------------------------------------------------------

bool CMainFrame::PreTranslateKey(GdkEventKey* ev) {
    const unsigned state = ev->state & gtk_accelerator_get_default_mod_mask();
    if (ev->keyval == GDK_KEY_F4 && state == GDK_MOD1_MASK) {
        RequestClose();
        return true;
    }
    // Tab stays in the address bar instead of walking the toolbar.
    if ((ev->keyval == GDK_KEY_Tab || ev->keyval == GDK_KEY_ISO_Left_Tab) && address_ &&
        address_->GetEntry() && gtk_widget_is_focus(GTK_WIDGET(address_->GetEntry())))
        return true;
    if (ev->keyval == GDK_KEY_F11) return HandleKeyCommand(122, Protocol::kKeyEscapeOrF11) == 0;
    if (ev->keyval == GDK_KEY_Escape) return HandleKeyCommand(27, Protocol::kKeyEscapeOrF11) == 0;
    const std::uint16_t vk = Utils::VirtualKeyFromKeysym(gdk_keyval_to_lower(ev->keyval));
    if (vk == 'D' && state == GDK_MOD1_MASK)
        return HandleKeyCommand(vk, Protocol::kKeyFocusAddress) == 0;
    if (auto command = hotKeys_.Lookup(vk, Utils::ShortcutFlagsFromState(state)))
        return HandleKeyCommand(vk, *command) == 0;
    return false;
}

void CMainFrame::FocusAddressBar() {
    if (!address_) return;
    if (address_->GetEntry() && addressKeepFocus_) return;
    SetFocus(nullptr);
    gtk_window_present(GetGtkWindow());
    SetFocus(address_);
    addressKeepFocus_ = true;
    address_->SetSel(0, -1);
}

// ---- sign-in state ------------------------------------------------------------------

void CMainFrame::SignIn(std::string_view json) {
    auto report = ParseLoginReport(json);
    if (!report) {
        g_warning("main frame: a sign-in report that is not a JSON object was ignored");
        return;
    }
    loggedIn_ = true;
    login_ = std::move(*report);
    userId_ = login_.userId > 0 ? login_.userId : -1;
    router_.SetCurrentUserId(userId_);
    g_debug("main frame: signed in as %s (user %lld)", login_.userName.c_str(),
            static_cast<long long>(userId_));
    if (auto* prompt = FindControl("promptLogin")) prompt->SetVisible(false);
    if (auto* name = FindControl("userNickName")) {
        name->SetText(DisplayName(login_));
        name->SetToolTip(DisplayName(login_));
        name->SetVisible(true);
    }
    if (hooks_.signedIn) hooks_.signedIn(login_);
}

void CMainFrame::SignOut() {
    loggedIn_ = false;
    userId_ = -1;
    login_ = LoginReport{};
    router_.SetCurrentUserId(userId_);
    g_debug("main frame: signed out");
    if (auto* prompt = FindControl("promptLogin")) prompt->SetVisible(true);
    if (auto* name = FindControl("userNickName")) {
        name->SetText("");
        name->SetVisible(false);
    }
    ShowAvatar("");
    if (hooks_.accountsSignedOut) hooks_.accountsSignedOut();
    if (hooks_.signedOut) hooks_.signedOut();
}

void CMainFrame::ShowAvatar(const std::string& file) {
    auto* avatar = FindControl("avatar");
    if (!avatar) return;
    if (!avatarFile_.empty()) RemoveImage(avatarFile_);
    avatarFile_.clear();
    if (!file.empty() && loggedIn_) {
        RemoveImage(file);  // the file may have been replaced since it was last read
        // Decoded once at the size the avatar is shown.
        const UI::ImageFit fit{std::max(avatar->GetFixedWidth(), avatar->GetPos().Width()),
                               std::max(avatar->GetFixedHeight(), avatar->GetPos().Height())};
        if (GetImage(file, fit)) avatarFile_ = file;
    }
    avatar->SetBkImageFile(avatarFile_.empty() ? kDefaultAvatar : avatarFile_);
}

void CMainFrame::ShowAbout() {
    try {
        Dialog::CAboutDlg::GetOrCreate(aboutVersion_.empty() ? kFallbackVersion : aboutVersion_,
                                       GetGtkWindow())
            .ShowCentred();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main frame: About box: %s\n", e.what());
    }
}

}  // namespace Lumoba::Frame
