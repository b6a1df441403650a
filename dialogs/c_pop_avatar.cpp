/*
 * Shows the avatar menu as a popup at a screen point. InitWindow checks its entries, fills the
 * version line from the registry and moves the window to that point at the layout's size. Each
 * known entry sends one message to the owner's bus window and then closes the menu; losing the
 * focus closes it too. closing_ stops clicks and focus loss from acting after Finish.
 */
#include "dialogs/c_pop_avatar.h"

#include <glib.h>

#include <memory>

#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "platform/registry.h"
#include "ui/tab_layout.h"

namespace Lumoba::Dialog {

namespace P = Protocol;

namespace {

// The registry value is read into a buffer of 30 bytes with its terminator.
constexpr std::size_t kMaxVersionBytes = 29;

}  // namespace

CPopAvatar::CPopAvatar(Platform::HWND ownerHwnd, UI::Point pt, bool signedIn)
    : ownerHwnd_(ownerHwnd), pt_(pt), signedIn_(signedIn) {}

CPopAvatar* CPopAvatar::Open(GtkWindow* ownerWindow, Platform::HWND ownerHwnd, UI::Point screenPt,
                             bool signedIn) {
    auto owned = std::unique_ptr<CPopAvatar>(new CPopAvatar(ownerHwnd, screenPt, signedIn));
    owned->Create(ownerWindow, "PopupMessageWindow", UI::WindowKind::Popup);
    CPopAvatar* menu = owned.release();
    menu->ShowWindow(true);
    return menu;
}

std::string CPopAvatar::InstalledVersion() {
    auto key = Platform::RegistryKey::Open(Platform::HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
    // Without the key the version text shows empty parentheses.
    if (!key) return {};
    std::string version = key->ReadString("Version").value_or("");
    // Longer values are cut to at most 29 bytes. g_utf8_validate stops before a character that
    // crosses the limit, or at the first invalid byte, so the cut never splits a UTF-8 sequence.
    // For example, if bytes 28 to 30 hold one three-byte character, end stops at 28 and 28 bytes
    // are kept.
    if (version.size() > kMaxVersionBytes) {
        const char* end = nullptr;
        g_utf8_validate(version.data(), static_cast<gssize>(kMaxVersionBytes), &end);
        version.resize(static_cast<std::size_t>(end - version.data()));
    }
    return version;
}

std::string CPopAvatar::VersionText(const std::string& version) {
    return "<c #333333>        版本信息(" + version + ")</c>";
}

void CPopAvatar::InitWindow() {
    RequireControl<UI::TabLayout>("switch");
    RequireControl("loginIn");
    RequireControl("loginOut");
    RequireControl("set");
    RequireControl("update");
    RequireControl("version").SetText(VersionText(InstalledVersion()));
    MoveWindow(pt_.x, pt_.y, GetInitialSize().cx, GetInitialSize().cy);
}

void CPopAvatar::Finish() {
    closing_ = true;
    Close(0);
}

void CPopAvatar::Notify(UI::Notification& n) {
    if (n.type == UI::NotifyType::kWindowInit) {
        // Page 1 of "switch" is shown for a signed-in user, page 0 otherwise.
        RequireControl<UI::TabLayout>("switch").SelectItem(signedIn_ ? 1 : 0);
        return;
    }
    if (n.type != UI::NotifyType::kClick || !n.sender || closing_) return;
    const std::string& name = n.sender->GetName();
    if (name == "loginIn") {
        Platform::PostMessage(ownerHwnd_, P::WM_LUMOBA_SHOW_LOGIN, 0, 0);
    } else if (name == "loginOut") {
        Platform::PostMessage(ownerHwnd_, P::WM_LUMOBA_SHOW_LOGOUT, 0, 0);
    } else if (name == "set") {
        // Only the settings entry uses SendMessage, so the owner handles it before the menu
        // closes; the other entries are posted and handled afterwards.
        Platform::SendMessage(ownerHwnd_, P::WM_LUMOBA_ACCOUNT_COMMAND, P::kBridgeOpenSettings, 0);
    } else if (name == "update") {
        Platform::PostMessage(ownerHwnd_, P::WM_LUMOBA_SHOW_UPDATE, 0, 0);
    } else if (name == "version") {
        Platform::PostMessage(ownerHwnd_, P::WM_LUMOBA_SHOW_ABOUT, 0, 0);
    } else {
        // Clicks on any other control leave the menu open.
        return;
    }
    // Every entry opens something else: the menu has done its job.
    Finish();
}

void CPopAvatar::OnKillFocus() {
    if (!closing_) Finish();
}

}  // namespace Lumoba::Dialog
