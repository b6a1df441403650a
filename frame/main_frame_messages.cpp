// The main window's message tables: window messages from the tab processes, the
// workers and the dialogs, and the page commands (WM_COPYDATA codes) of the tab
// processes. An entry marked FirstZero answers its sender with 0 before the work
// is done, so no tab process ever waits on the main window's work (a message box,
// a file write). Messages and codes not in the tables are answered 0.
#include <glib.h>

#include <cstdio>
#include <cstring>

#include "dialogs/c_fullscreen_prompt.h"
#include "dialogs/c_status_text_dlg.h"
#include "frame/bridge_requests.h"
#include "frame/main_frame.h"
#include "frame/message_receiver.h"
#include "frame/settings_page_handler.h"
#include "frame/tab_sender_rule.h"
#include "frame/tab_sends.h"
#include "frame/x11_boss_key.h"
#include "platform/message_table.h"
#include "platform/payload_text.h"
#include "platform/protocol.h"
#include "stores/desktop_table.h"
#include "stores/settings_flush.h"
#include "stores/settings_page.h"
#include "stores/settings_table.h"
#include "ui/edit.h"
#include "ui/option.h"

namespace Lumoba::Frame {
namespace P = Protocol;

namespace {

constexpr UINT WM_CHAR = P::kWmChar;
constexpr UINT WM_SYSCOMMAND = P::kWmSysCommand;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;
// The character the full-screen notice's button sends to leave full screen.
constexpr WPARAM kFullScreenChar = 0x7A;
// Longest address taken from message 1290 (characters).
constexpr std::size_t kMaxOpenTextChars = 259;
// Longest error text shown from a failed sign-in (bytes).
constexpr std::size_t kMaxShownTextBytes = 1024;

}  // namespace

void CMainFrame::RegisterMessages() {
    auto add = [this](UINT msg, MessageHandler handler) {
        ownMessages_.push_back(receiver_.OnMessage(msg, std::move(handler)));
    };
    add(P::WM_LUMOBA_PROGRESS, [this](WPARAM tab, LPARAM lParam) -> LRESULT {
        if (static_cast<int>(tab) != CurrentTab()) return 0;
        const auto current = static_cast<std::int16_t>(Platform::LOWORD(lParam));
        const auto total = static_cast<std::int16_t>(Platform::HIWORD(lParam));
        auto& bar = Dialog::CStatusTextDlg::Instance();
        if (bar.IsCreated()) bar.SetProgress(current, total);
        return 0;
    });
    add(P::WM_LUMOBA_PAGE_MOUSE_DOWN, [this](WPARAM, LPARAM) -> LRESULT {
        addressKeepFocus_ = false;
        return 0;
    });
    add(P::WM_LUMOBA_ACCOUNT_COMMAND,
        [this](WPARAM command, LPARAM) { return OnAccountCommand(command); });
    add(P::WM_LUMOBA_SHOW_LOGIN, [this](WPARAM, LPARAM) -> LRESULT {
        hooks_.showLoginDialog ? hooks_.showLoginDialog() : ShowNotice(kNotImplementedText);
        return 0;
    });
    add(P::WM_LUMOBA_SHOW_LOGOUT, [this](WPARAM, LPARAM) -> LRESULT {
        hooks_.showLogoutDialog ? hooks_.showLogoutDialog() : ShowNotice(kNotImplementedText);
        return 0;
    });
    add(P::WM_LUMOBA_MAY_TAKE_FOCUS, [this](WPARAM, LPARAM) -> LRESULT {
        return address_ && address_->GetEntry() && addressKeepFocus_ ? 0 : 1;
    });
    add(P::WM_LUMOBA_IS_CURRENT_TAB, [this](WPARAM tab, LPARAM) -> LRESULT {
        return static_cast<int>(tab) == CurrentTab() ? 1 : 0;
    });
    // The reply comes after the file is written (1) or the write failed (0): the
    // sender reads the file next.
    add(P::WM_LUMOBA_FLUSH_SETTINGS, [this](WPARAM, LPARAM) -> LRESULT {
        if (Utils::FlushSettings(settings_, Utils::g_settingsTable)) return 1;
        g_warning("settings file not written on request");
        return 0;
    });
    add(P::WM_LUMOBA_FULLSCREEN_NOTICE, [this](WPARAM, LPARAM) -> LRESULT {
        try {
            Dialog::CFullscreenPrompt::Instance(GetGtkWindow()).ShowPrompt();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "main frame: full-screen notice: %s\n", e.what());
        }
        return 0;
    });
    // Keyboard commands of the tabs, traced so that their arrival can be followed.
    add(P::WM_LUMOBA_KEY_COMMAND, [this](WPARAM key, LPARAM command) {
        g_debug("key command %lld, key %llu", static_cast<long long>(command),
                static_cast<unsigned long long>(key));
        return HandleKeyCommand(key, command);
    });
    add(P::WM_LUMOBA_SHOW_ABOUT, [this](WPARAM, LPARAM) -> LRESULT {
        ShowAbout();
        return 0;
    });
    add(P::WM_LUMOBA_SHOW_REGISTER, [this](WPARAM, LPARAM) -> LRESULT {
        hooks_.showRegisterDialog ? hooks_.showRegisterDialog() : ShowNotice(kNotImplementedText);
        return 0;
    });
    add(P::WM_LUMOBA_SHOW_UPDATE, [this](WPARAM, LPARAM) -> LRESULT {
        hooks_.showUpdateNotice ? hooks_.showUpdateNotice() : ShowNotice(kNotImplementedText);
        return 0;
    });
    // wParam points to text of this process: only a call from this thread can
    // carry such a pointer, anything sent from elsewhere is refused.
    add(P::WM_LUMOBA_OPEN_TEXT_ADDRESS, [this](WPARAM wParam, LPARAM) -> LRESULT {
        if (wParam == 0 || Platform::InSendMessage()) return 0;
        const auto* text = reinterpret_cast<const char16_t*>(wParam);
        std::size_t n = 0;
        while (n < kMaxOpenTextChars && text[n] != 0) ++n;
        g_autofree gchar* utf8 = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text),
                                                 static_cast<glong>(n), nullptr, nullptr, nullptr);
        if (!utf8) return 0;
        OpenAddress(utf8, 0);
        return 0;
    });
    add(P::WM_LUMOBA_CLEAR_CACHE, [this](WPARAM, LPARAM) -> LRESULT {
        RunToolbarShortcut(kToolbarShortcutNames[static_cast<int>(ToolbarShortcut::ClearCache)]);
        return 0;
    });
    // The full-screen notice's button (the character 'z' as a message, not a key).
    add(WM_CHAR, [this](WPARAM ch, LPARAM) -> LRESULT {
        if (ch == kFullScreenChar) ToggleFullScreen();
        return 0;
    });
    add(WM_SYSCOMMAND, [this](WPARAM command, LPARAM) { return OnSysCommand(command); });
    add(Platform::WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
        RequestClose();
        return 0;
    });
}

void CMainFrame::RegisterPageCommands() {
    auto add = [this](WPARAM code, PageCommandHandler handler) {
        ownMessages_.push_back(receiver_.OnPageCommand(code, std::move(handler)));
    };
    add(P::CD_STATUS_TEXT, [this](std::uint64_t tab, std::string_view payload) -> LRESULT {
        auto& bar = Dialog::CStatusTextDlg::Instance();
        if (static_cast<int>(tab) != CurrentTab() || !bar.IsCreated()) return 0;
        bar.SetStatusText(Platform::PayloadText(payload));
        return 0;
    });
    add(P::CD_OPEN_IN_NEW_TAB, [this](std::uint64_t, std::string_view payload) -> LRESULT {
        // The same addresses as the bridge's requests to open a page.
        const std::string address = Platform::PayloadText(payload);
        if (IsOpenablePageAddress(address)) {
            // The internal pages that send this live in the home tab's process.
            if (!hooks_.mayOpenPageWindow || hooks_.mayOpenPageWindow(0)) OpenAddress(address, -1);
        } else {
            g_message("a page asked for a new tab with an address that may not be opened");
        }
        return 0;
    });
    auto loggedIn = [this](std::uint64_t, std::string_view) -> LRESULT {
        return loggedIn_ ? 1 : 0;
    };
    add(P::CD_IS_LOGGED_IN, loggedIn);
    add(P::CD_MAY_OPEN_POPUP, loggedIn);
    add(P::CD_LOCAL_DB_SYNC, [this](std::uint64_t, std::string_view payload) -> LRESULT {
        if (!desktop_)
            desktop_ = std::make_unique<Utils::DesktopTable>(Utils::DesktopDatabasePath());
        desktop_->HandleRequest(Platform::PayloadText(payload));
        return 0;
    });
    add(P::CD_SERVICE_REPLY, [this](std::uint64_t id, std::string_view payload) -> LRESULT {
        replies_.DispatchReplyText(static_cast<std::int32_t>(id), payload);
        return 0;
    });
    add(P::CD_LOGIN_SUCCESS, [this](std::uint64_t, std::string_view payload) -> LRESULT {
        if (hooks_.loginAnswered) hooks_.loginAnswered(true);
        SignIn(Platform::PayloadText(payload));
        return 0;
    });
    add(P::CD_LOGIN_ERROR, [this](std::uint64_t, std::string_view payload) -> LRESULT {
        if (hooks_.loginAnswered) hooks_.loginAnswered(false);
        ShowMessageBox("<c #666666>" + Platform::PayloadText(payload, kMaxShownTextBytes) + "</c>");
        return 0;
    });
    add(P::CD_LOGOUT, [this](std::uint64_t, std::string_view) -> LRESULT {
        SignOut();
        return 0;
    });
    add(P::CD_SAVE_SETTING, [this](std::uint64_t tab, std::string_view payload) -> LRESULT {
        // The live settings, the boss key, the shortcuts of the main window and
        // the tabs, and the folder answer to the page: settings_page_handler.h.
        SettingsPageHandler::Apply(*this, bossKey_.get(), tab, Platform::PayloadText(payload));
        return 0;
    });
}

LRESULT CMainFrame::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == Platform::WM_COPYDATA)
        return OnCopyData(wParam, reinterpret_cast<const Platform::COPYDATASTRUCT*>(lParam));
    const P::MessageDecl* decl = P::FindMainWindowMessage(msg);
    if (!decl) return 0;
    if (!SenderMaySpeakFor(TabNamedByMessage(msg, wParam), msg)) return 0;
    // A copy: the handler may drop registrations while it runs.
    const MessageHandler handler = receiver_.HandlerOf(msg);
    if (decl->reply == P::ReplyRule::FirstZero) Platform::ReplyMessage(0);
    return handler ? handler(wParam, lParam) : decl->unowned;
}

LRESULT CMainFrame::OnCopyData(WPARAM code, const Platform::COPYDATASTRUCT* cds) {
    if (!cds || (cds->cbData > 0 && !cds->lpData)) return 0;  // malformed: dropped
    const P::MessageDecl* decl = P::FindMainWindowPageCommand(code);
    if (!decl) return 0;
    if (!SenderMaySpeakFor(TabNamedByPageCommand(code, cds->dwData), code)) return 0;
    const PageCommandHandler handler = receiver_.PageCommandHandlerOf(code);
    // The payload is only valid during this call: keep a copy for handlers that
    // reply first and then run nested loops (message boxes).
    const std::string payload(static_cast<const char*>(cds->lpData), cds->cbData);
    const std::uint64_t dwData = cds->dwData;
    if (decl->reply == P::ReplyRule::FirstZero) Platform::ReplyMessage(0);
    return handler ? handler(dwData, payload) : decl->unowned;
}

bool CMainFrame::SenderMaySpeakFor(std::optional<int> tab, std::uint64_t what) const {
    if (!tab || !hooks_.senderSpeaksForTab || hooks_.senderSpeaksForTab(*tab)) return true;
    g_debug("message %llu about tab %d dropped", static_cast<unsigned long long>(what), *tab);
    return false;
}

// The script bridge's account commands; 1 for a command that is not one of them.
LRESULT CMainFrame::OnAccountCommand(WPARAM command) {
    switch (command) {
        case P::kBridgeUpdateAvatar:
            Platform::ReplyMessage(0);
            if (hooks_.requestAvatar) hooks_.requestAvatar();
            return 0;
        case P::kBridgeLogout:
            Platform::ReplyMessage(0);
            g_debug("bridge: logout requested");
            HandleCustomMessage(P::WM_LUMOBA_SHOW_LOGOUT, 0, 0);
            return 0;
        case P::kBridgeOpenSettings:
            Platform::ReplyMessage(0);
            OpenAddress("lumoba://settings", 0);
            return 0;
        case P::kBridgeWipeCache:
            Platform::ReplyMessage(0);
            g_debug("bridge: clear the cache requested");
            RunToolbarShortcut(
                kToolbarShortcutNames[static_cast<int>(ToolbarShortcut::ClearCache)]);
            return 0;
        default:
            return 1;
    }
}

LRESULT CMainFrame::OnSysCommand(WPARAM command) {
    switch (command & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            break;
        case SC_MAXIMIZE:
            Maximize();
            break;
        case SC_RESTORE:
            Restore();
            break;
        case SC_CLOSE:
            RequestClose();
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CMainFrame::HandleKeyCommand(WPARAM keyCode, LPARAM command) {
    switch (command) {
        case P::kKeyEscapeOrF11:
            if (keyCode == 27) {
                if (!fullScreen_) return 1;
                Platform::ReplyMessage(0);
                LeaveFullScreen();
                return 0;
            }
            if (keyCode == 122) {
                Platform::ReplyMessage(0);
                ToggleFullScreen();
                return 0;
            }
            return 1;
        case P::kKeySplitScreen:
            Platform::ReplyMessage(0);
            if (hooks_.toggleSplitScreen) hooks_.toggleSplitScreen();
            return 0;
        case P::kKeyScreenshot:
            // The screenshot key runs the toolbar's screenshot tool, as its button does.
            Platform::ReplyMessage(0);
            RunToolbarShortcut(
                kToolbarShortcutNames[static_cast<int>(ToolbarShortcut::Screenshot)]);
            return 0;
        case P::kKeyFocusAddress:
            Platform::ReplyMessage(0);
            FocusAddressBar();
            return 0;
        case P::kKeyAddFavourite:
            // The current tab adds its page to the favourites: it asks this window
            // (copy-data 1026), whose prompt waits for the user, so the request is
            // posted instead of sent and waited on.
            Platform::ReplyMessage(0);
            if (HWND web = hooks_.currentTabWindow ? hooks_.currentTabWindow() : 0)
                Platform::PostMessage(web, P::WM_LUMOBA_WEB_COMMAND, P::kWebCommandAddFavourite, 0);
            return 0;
        case P::kKeyShowAccounts:
            Platform::ReplyMessage(0);
            if (auto* option = FindControl<UI::Option>("btnAccountBox");
                option && !option->IsSelected())
                option->Activate();
            return 0;
        case P::kKeyOpenAddress:
        case P::kKeyNewTab:
            Platform::ReplyMessage(0);
            OpenAddress(address_ ? address_->GetText() : std::string(), -1);
            return 0;
        default:
            return 1;
    }
}

}  // namespace Lumoba::Frame
