// Opening addresses (the internal "lumoba://" pages, games search, ordinary
// addresses), the toolbar that mirrors the current tab, and the navigation
// commands sent to the current tab's web window.
#include <glib.h>

#include "dialogs/c_status_text_dlg.h"
#include "frame/core_main_frame.h"
#include "frame/gear_levels.h"
#include "frame/internal_address.h"
#include "frame/main_frame.h"
#include "frame/tab_sends.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "ui/edit.h"
#include "ui/icon.h"

namespace Lumoba::Frame {
namespace P = Protocol;

// Internal kinds are handled and return inside the switch; only Ordinary falls through. `target`
// is navigated in place only when it is a registered ordinary tab; otherwise a new tab is added.
void Core_MainFrame::OpenAddress(const std::string& address, int target) {
    using K = InternalAddress::Kind;
    const InternalAddress what = ClassifyAddress(address);
    g_debug("open address \"%s\" (target tab %d)", address.c_str(), target);
    switch (what.kind) {
        case K::SelectHome:
            SelectTab(kHomeTabId);
            return;
        case K::Zone:
            // The zone needs a login: when logged out, the login prompt is raised instead and no
            // tab changes.
            if (!frame_.IsLoggedIn()) {
                frame_.HandleCustomMessage(P::WM_LUMOBA_SHOW_LOGIN, 0, 0);
                return;
            }
            // An unregistered zone tab is left alone, so this case can do nothing at all.
            if (CurrentTab() != kZoneTabId && IsRegistered(kZoneTabId)) SelectTab(kZoneTabId);
            return;
        case K::GamesSearch:
            frame_.HandleCustomMessage(P::WM_LUMOBA_GAMES_SEARCH, 0, 0);
            return;
        case K::InternalTab:
            if (OpenInternalTab(what.tabId)) {
                // The home process makes the page's window, which then registers.
                if (HWND home = TabWindow(kHomeTabId))
                    SendToTab(home, P::WM_LUMOBA_WEB_OPEN_SERVICE_PAGE,
                              static_cast<WPARAM>(what.tabId), 0);
            } else {
                SelectTab(what.tabId);
            }
            return;
        case K::Ordinary:
            break;
    }
    // An empty ordinary address opens nothing.
    if (address.empty()) return;
    // An internal page is current: the address opens in a new tab of its strip.
    const int current = CurrentTab();
    CMyTab* currentButton = strips_.CurrentButton();
    // An id below kFirstOrdinaryTabId is an internal page. The first AddTab argument picks the
    // right strip exactly when the left strip is not focused.
    if (currentButton && current < kFirstOrdinaryTabId) {
        AddTab(!strips_.IsLeftFocused(), address, true);
        return;
    }
    // Only ordinary tabs are navigated in place: an internal page's window is
    // never sent to an ordinary address.
    if (target >= kFirstOrdinaryTabId && IsRegistered(target)) {
        auto data = TabData(target);
        // A tab whose page is gone gets the address stored in its record and is reloaded, rather
        // than sent a navigate command.
        if (data && data->pageGone) {
            data->url = address;
            ReloadGonePage(target);
            return;
        }
        SendCopyDataToTab(TabWindow(target), P::CD_WEB_NAVIGATE, 0, address);
        return;
    }
    // Every other target, such as an unregistered id or an internal tab, gets a new tab on the
    // left strip (false).
    AddTab(false, address, true);
}

// Mirrors the current tab's record onto the toolbar and changes nothing if that tab has no record.
// `loaded` decides both the icon-or-gif choice and the refresh-or-stop choice.
void Core_MainFrame::RefreshToolbar() {
    const int current = CurrentTab();
    auto data = TabData(current);
    if (!data) return;
    if (auto* icon = frame_.FindControl<UI::Icon>("addressIcon")) {
        icon->SetIconFile(data->iconFile);
        icon->SetVisible(data->loaded);
    }
    if (auto* gif = frame_.FindControl("addressGif")) gif->SetVisible(!data->loaded);
    if (auto* c = frame_.FindControl("btnRefresh")) c->SetVisible(data->loaded);
    if (auto* c = frame_.FindControl("btnStop")) c->SetVisible(!data->loaded);
    if (auto* c = frame_.FindControl("btnGoBack")) c->SetEnabled(data->backEnabled);
    if (auto* c = frame_.FindControl("btnGoForward")) c->SetEnabled(data->forwardEnabled);
    // The text passes through ReverseMapAddress and is used both as the edit's text and as its
    // tooltip.
    const std::string shown = ReverseMapAddress(current, data->url);
    if (auto* edit = frame_.FindControl<UI::Edit>("editAddress1");
        edit && !frame_.IsAddressBarEditing()) {
        edit->SetText(shown);
        edit->SetToolTip(shown);
    }
    if (auto* gear = frame_.FindControl("btnGear"))
        ApplyGearLook(*gear, data->gearLevel, data->gearOn);
    g_debug("toolbar: tab %d address \"%s\" back %d forward %d loaded %d gear %d on %d", current,
            shown.c_str(), data->backEnabled, data->forwardEnabled, data->loaded, data->gearLevel,
            data->gearOn);
}

// The look used when there is no tab record to mirror: a blank icon, back and forward disabled,
// refresh shown and the gear at level 0. The status bar's progress is hidden only if that dialog
// exists.
void Core_MainFrame::ResetToolbar() {
    if (auto* icon = frame_.FindControl<UI::Icon>("addressIcon")) {
        icon->SetIconFile(std::string());
        icon->SetVisible(true);
    }
    if (auto* gif = frame_.FindControl("addressGif")) gif->SetVisible(false);
    if (auto* c = frame_.FindControl("btnGoBack")) c->SetEnabled(false);
    if (auto* c = frame_.FindControl("btnGoForward")) c->SetEnabled(false);
    if (auto* c = frame_.FindControl("btnStop")) c->SetVisible(false);
    if (auto* c = frame_.FindControl("btnRefresh")) c->SetVisible(true);
    if (auto& bar = Dialog::CStatusTextDlg::Instance(); bar.IsCreated()) bar.HideProgress();
    if (auto* gear = frame_.FindControl("btnGear")) ApplyGearLook(*gear, 0, true);
}

void Core_MainFrame::GoBack() {
    if (HWND web = TabWindow(CurrentTab()))
        SendToTab(web, P::WM_LUMOBA_WEB_NAVIGATE, P::kNavBack, 0);
}

void Core_MainFrame::GoForward() {
    if (HWND web = TabWindow(CurrentTab()))
        SendToTab(web, P::WM_LUMOBA_WEB_NAVIGATE, P::kNavForward, 0);
}

void Core_MainFrame::Reload() {
    const int current = CurrentTab();
    // A gone page has no live window to refresh, so it goes through ReloadGonePage instead.
    if (IsPageGone(current)) {
        ReloadGonePage(current);
        return;
    }
    HWND web = TabWindow(current);
    if (!web) return;
    // Marking the tab as loading first switches the toolbar to the stop button at once, because
    // OnLoading refreshes it for the current tab.
    OnLoading(current, true);
    SendToTab(web, P::WM_LUMOBA_WEB_NAVIGATE, P::kNavRefresh, 0);
}

void Core_MainFrame::Stop() {
    const int current = CurrentTab();
    auto data = TabData(current);
    HWND web = TabWindow(current);
    if (!data || !web) return;
    // The stored address is replaced by its displayed form, the same text RefreshToolbar shows.
    // The tab is then marked loaded without waiting for its report.
    data->url = ReverseMapAddress(current, data->url);
    data->loaded = true;
    if (auto* tab = FindButton(current)) tab->SetLoading(false);
    SendToTab(web, P::WM_LUMOBA_WEB_NAVIGATE, P::kNavStop, 0);
    RefreshToolbar();
}

void Core_MainFrame::GamesSearch(const std::string& text) {
    HWND home = TabWindow(kHomeTabId);
    if (!home) return;
    // The optional reply converts to true only when the home window answered. A send that times
    // out or is refused therefore leaves the current tab selected.
    if (SendCopyDataToTab(home, P::CD_WEB_OPEN_DIALOG, 0, text)) SelectTab(kHomeTabId);
}

void Core_MainFrame::BeginnerGuide() {
    // The page's guide(show) is called with wParam as its argument: 1 shows it.
    constexpr Platform::WPARAM kShowGuide = 1;
    HWND home = TabWindow(kHomeTabId);
    if (!home) return;
    SendToTab(home, P::WM_LUMOBA_WEB_GUIDE, kShowGuide, 0);
    // Unlike GamesSearch, home is selected whether or not the send was answered.
    SelectTab(kHomeTabId);
}

}  // namespace Lumoba::Frame
