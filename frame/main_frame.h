#pragma once
// CMainFrame: the one top-level window of the main process ("main_frame.xml"),
// with the title bar, the toolbar, the two tab strips, the page area and the
// account folder. It turns clicks into commands and is the receiving end of every
// message that the tab processes, the workers and the dialogs send to the main
// program: its bus window (GetHwnd) dispatches them through one MessageReceiver
// (Messages()), where the window, the tab manager, the bridge requests and the
// download bar register the messages they own; platform/message_table.h declares
// each message, its reply rule and its answer without an owner. See
// docs/architecture.md, "How to find a message".
//
// The parts built around the window reach it through MainFrameHooks (each hook is
// set by one owner) and SetShortcutAction; a message nobody owns gets its declared
// answer and a toolbar action nobody provides shows "功能暂未实现".
//
//   CMainFrame frame(hooks);
//   frame.Create(nullptr, "LumobaBox");   // throws UI::LayoutError
//   frame.CenterWindow(); frame.ShowWindow();
//   gtk_main();                             // hooks.onFinal quits it
#include <json/value.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/login_report.h"
#include "frame/message_receiver.h"
#include "frame/toolbar_shortcuts.h"
#include "platform/message_bus.h"
#include "service/reply_dispatcher.h"
#include "service/router_client.h"
#include "stores/setting_property_tree_mgr.h"
#include "ui/c_hot_key_translate.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {
class Container;
class Edit;
class TabLayout;
}  // namespace Lumoba::UI

namespace Lumoba::Utils {
class DesktopTable;
}

namespace Lumoba::Frame {

class X11BossKey;
class FrameReplyUi;

using Platform::HWND;
using Platform::LPARAM;
using Platform::LRESULT;
using Platform::UINT;
using Platform::WPARAM;

// What the main window asks of the parts built around it; unset members mean
// "not there". Each member has one owner, which sets it when it installs and
// clears it when it goes: the tab manager (core_main_frame.cpp) all but those
// marked otherwise.
struct MainFrameHooks {
    // Starts the home tab's browser process with the home page and tab id 0; true
    // when it started.
    std::function<bool(HWND frame, const std::string& url)> startHomeTab;
    // The id of the current tab of the focused strip (the home tab, 0, without it).
    std::function<int()> currentTab;
    // Opens `address` in tab `tabId` (-1: a new tab).
    std::function<void(const std::string& address, int tabId)> openAddress;
    // Full screen began or ended: tell the tabs.
    std::function<void(bool fullScreen)> fullScreenChanged;
    // The mute switch changed: mute or unmute every tab page.
    std::function<void(bool muted)> setTabsMuted;
    // Posts a message without payload to every tab's web window (cache and memory
    // cleaning).
    std::function<void(UINT message)> postToTabs;
    // A page of tab `opener` asks for a new window: false when the main window
    // makes no more for that tab now.
    std::function<bool(int opener)> mayOpenPageWindow;
    // Owner: the sign-in session. The service signed a user in (page command 1045,
    // after the window took the report).
    std::function<void(const LoginReport& login)> signedIn;
    // Sign-out (1047): the tab manager's part of it.
    std::function<void()> signedOut;
    // Owner: the account folder. Signed out: the local accounts are shown again.
    std::function<void()> accountsSignedOut;
    // Owner: the sign-in dialogs. The page answered a sign-in (1045: true, 1046:
    // false): an open login dialog ends its waiting state.
    std::function<void(bool succeeded)> loginAnswered;
    std::function<void()> showLoginDialog;   // owner: the sign-in dialogs
    std::function<void()> showLogoutDialog;  // owner: the sign-in dialogs
    // Owner: the sign-in session. "btnMessageAndInvite" while signed in: the home
    // page opens the messages and invitations window.
    std::function<void()> openMessages;
    // The settings page changed a shortcut: send the notice to every tab.
    std::function<void(const std::string& notice)> broadcastHotKey;
    // The window is closing: close every tab (before the workers stop).
    std::function<void()> closeAllTabs;
    // Sees the notifications before the window does (tab strips, "+" buttons,
    // navigation buttons); true when it handled it.
    std::function<bool(UI::Notification& n)> tabNotify;
    // Owner: the download bar. Sees the notifications before tabNotify (its rows'
    // buttons); true when it handled them.
    std::function<bool(UI::Notification& n)> downloadBarNotify;
    // Split screen on or off (toolbar item, key command 1).
    std::function<void()> toggleSplitScreen;
    // The current tab's web window (0 without one).
    std::function<HWND()> currentTabWindow;
    // Owner: whoever makes the window (given to the constructor). The very end of
    // the window (quit the main loop here).
    std::function<void()> onFinal;
    // False when the sender of the message being handled may not speak for tab
    // `tabId` (tab_sender_rule.h); the message is then dropped.
    std::function<bool(int tabId)> senderSpeaksForTab;
    // Owner: the bridge requests. Asks the service for the signed-in user's avatar.
    std::function<void()> requestAvatar;
    // Owner: the gear (tab_gear.h). Sees the notifications before tabNotify (the
    // gear button and the gear on/off control); true when it handled them.
    std::function<bool(UI::Notification& n)> gearNotify;
    // Owner: the sign-in dialogs (sign_in_dialogs.h), as are showLoginDialog and
    // showLogoutDialog when installed. The registration dialog (message 1283) and
    // the menu under the avatar (a press on the sign-in area while signed in).
    std::function<void()> showRegisterDialog;
    std::function<void()> showAvatarMenu;
    // The update notice (message 1281).
    std::function<void()> showUpdateNotice;  // no owner in this program
};

class CMainFrame : public UI::WindowImplBase {
  public:
    // The notice for an action this frame has no handler for (its hook is empty,
    // or no owner took the button's click), and for the skin change, which the
    // program does not offer; the second for the toolbar's video recording.
    static constexpr const char* kNotImplementedText = "<c #666666>功能暂未实现</c>";
    static constexpr const char* kRecordNotImplementedText = "<c #666666>录像功能暂未实现</c>";

    // Loads the settings store (settings.xml in the data folder) and makes it the
    // live settings table.
    explicit CMainFrame(MainFrameHooks hooks = {});
    ~CMainFrame() override;

    // The process-wide main window, or nullptr.
    static CMainFrame* Instance();

    std::string GetWindowClassName() const override { return "LumobaMainFrame"; }
    std::string GetSkinFile() const override { return "main_frame.xml"; }
    UI::Control* CreateControl(std::string_view className) override;
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnFinalMessage() override;
    bool OnCloseRequest() override;
    // Closes without the exit question, for this one close only (the updater takes
    // over); the player's "bPopConfirm" stays as it is.
    void CloseWithoutPrompt();
    bool PreTranslateKey(GdkEventKey* ev) override;
    void OnZoomChanged(bool zoomed) override;
    void OnSize(int width, int height) override;

    // The frame's bus window: the handle the tab processes, workers and dialogs
    // send to (0 before Create).
    HWND GetHwnd() const { return hwnd_; }
    // The bus window's procedure (also callable directly, as a same-thread send).
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- the parts built around the window ----------------------------------------
    // Where the owners of messages register their handlers.
    MessageReceiver& Messages() { return receiver_; }
    void SetShortcutAction(ToolbarShortcut which, std::function<void()> action);
    MainFrameHooks& Hooks() { return hooks_; }
    Service::ReplyDispatcher& Replies() { return replies_; }
    // The one router client of the program: its requests go to the workers, their
    // replies come back to Replies(); its user id follows the sign-in state.
    Service::RouterClient& Router() { return router_; }
    Utils::CHotKeyTranslate& HotKeys() { return hotKeys_; }

    // ---- state ------------------------------------------------------------------
    bool IsFullScreen() const { return fullScreen_; }
    void ToggleFullScreen();
    void EnterFullScreen();
    void LeaveFullScreen();
    UI::Rect GetSavedWindowRect() const { return savedWindowRect_; }
    bool IsMuted() const { return muted_; }
    void ToggleMute();
    bool IsBossVisible() const { return bossVisible_; }
    // The boss key's action: hides a shown window, shows a hidden one.
    void ToggleBossVisibility();
    bool IsBossKeyRegistered() const;
    bool IsLoggedIn() const { return loggedIn_; }
    // The signed-in user's id from the sign-in report, -1 without one.
    std::int64_t UserId() const { return userId_; }
    // The sign-in report of the signed-in user (empty while signed out).
    const LoginReport& Login() const { return login_; }
    // Shows `file` (an absolute path) as the signed-in user's avatar picture; an
    // empty path or a file that cannot be read leaves the default picture.
    void ShowAvatar(const std::string& file);
    // The address bar is being edited (its editor has the keep-focus mark, or the
    // user typed into it and it still has the focus): the toolbar then leaves its
    // text alone.
    bool IsAddressBarEditing() const;
    // Ends the editing of the address bar (another tab is shown): the toolbar
    // shows that tab's address again.
    void EndAddressBarEditing();
    // Another tab became the current one: the address bar's editing ends and the
    // status bar forgets the previous tab's text and progress (that tab's later
    // reports no longer reach it).
    void CurrentTabChanged();
    // Runs the toolbar item of this tooltip (nothing when it is not one of the 17).
    void RunToolbarShortcut(std::string_view tooltip);
    // A keyboard command (message 1268); the reply, 0 = consumed.
    LRESULT HandleKeyCommand(WPARAM keyCode, LPARAM command);
    // The version the About box was created with.
    const std::string& GetAboutVersion() const { return aboutVersion_; }

    // Places the status bar at the bottom left of the page area again (after the
    // page area changed its size without the window doing so).
    void RepositionStatusBar();

  private:
    void RegisterMessages();
    void RegisterPageCommands();
    LRESULT OnAccountCommand(WPARAM command);
    void BuildShortcutActions();
    LRESULT OnCopyData(WPARAM code, const Platform::COPYDATASTRUCT* cds);
    LRESULT OnSysCommand(WPARAM command);
    // False when the sender may not speak for the named tab.
    bool SenderMaySpeakFor(std::optional<int> tab, std::uint64_t what) const;

    void OnWindowInit();
    void OnClick(UI::Notification& n);
    void ShowNotice(const std::string& text);
    void ShowMessageBox(const std::string& text);
    void SetFrameLook(bool zoomed);
    void FocusAddressBar();
    void ShowMuteState();
    static gboolean surface_event_cb(GtkWidget*, GdkEvent* event, gpointer self);
    void SignIn(std::string_view json);
    void SignOut();
    void ShowAbout();
    void OpenAddress(const std::string& address, int tabId);
    int CurrentTab() const;
    void LoadHotKeysFromSettings();

    MainFrameHooks hooks_;
    std::unique_ptr<Utils::CSettingPropertyTreeMgr> settings_;
    MessageReceiver receiver_;
    MessageRegistrations ownMessages_;  // the window's own handlers in receiver_
    std::array<std::function<void()>, kToolbarShortcutNames.size()> shortcutActions_;
    std::unique_ptr<FrameReplyUi> replyUi_;
    Service::ReplyDispatcher replies_;
    Service::RouterClient router_;
    Utils::CHotKeyTranslate hotKeys_;
    std::unique_ptr<X11BossKey> bossKey_;
    std::unique_ptr<Utils::DesktopTable> desktop_;
    std::unique_ptr<UI::WindowImplBase> tabMoveWnd_;

    HWND hwnd_ = 0;
    bool initialised_ = false;
    bool fullScreen_ = false;
    bool splitScreen_ = false;
    bool muted_ = false;
    static constexpr const char* kMuteTooltip = "静音";
    static constexpr std::uint32_t kMutedColour = 0xFFFF7A1A;
    std::uint32_t unmutedColour_ = 0xFF8A92A5;
    bool bossVisible_ = true;
    bool loggedIn_ = false;
    std::int64_t userId_ = -1;
    LoginReport login_;
    std::string avatarFile_;  // the picture shown as "avatar" while signed in
    bool addressKeepFocus_ = false;
    bool addressTyped_ = false;  // the user typed into the address bar since it got the focus
    bool closePromptOpen_ = false;
    bool closeWithoutPrompt_ = false;
    UI::Rect savedWindowRect_;
    std::string aboutVersion_;

    // Controls of the layout.
    UI::Container* bg_ = nullptr;
    UI::Control* header_ = nullptr;
    UI::Control* main_ = nullptr;
    UI::Control* tabHead_ = nullptr;
    UI::Container* leftTab_ = nullptr;
    UI::Container* rightTab_ = nullptr;
    UI::Edit* address_ = nullptr;
    UI::Control* addressIcon_ = nullptr;
    UI::Control* addressGif_ = nullptr;
    UI::Control* btnGoBack_ = nullptr;
    UI::Control* btnGoForward_ = nullptr;
    UI::Control* btnRefresh_ = nullptr;
    UI::Control* btnStop_ = nullptr;
    UI::Control* displayGearBtn_ = nullptr;
    UI::Control* btnGear_ = nullptr;
    UI::TabLayout* switchMaxAndRestore_ = nullptr;
    UI::Control* splitHead_ = nullptr;
    UI::Control* splitBody_ = nullptr;
    UI::Control* leftWnd_ = nullptr;
    UI::Control* rightWnd_ = nullptr;
    UI::Control* tabRight_ = nullptr;
    UI::Control* mainRight_ = nullptr;
    UI::Control* rememberPasswordLayout_ = nullptr;
};

}  // namespace Lumoba::Frame
