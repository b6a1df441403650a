// What the tab processes report to the tab manager (title, address, icon,
// loading, navigation state, new tab buttons) and the frame messages and page
// commands through which those reports arrive. Every report names its tab id and
// is ignored when the id is not registered.
#include <glib.h>

#include <filesystem>

#include "addressbar/c_address_edit_ui.h"
#include "frame/core_main_frame.h"
#include "frame/internal_address.h"
#include "frame/main_frame.h"
#include "frame/message_receiver.h"
#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/payload_text.h"
#include "platform/protocol.h"
#include "ui/image_file.h"

namespace Lumoba::Frame {
namespace P = Protocol;

namespace {

// Longest title kept (bytes); a page cannot grow the strip without bound.
constexpr std::size_t kMaxTitleBytes = 1024;
// Longest address kept (bytes).
constexpr std::size_t kMaxAddressBytes = 8192;

// Values above INT32_MAX become -1 instead of being truncated. For example, 0x100000005 would
// otherwise turn into tab id 5.
int TabIdOf(std::uint64_t dwData) {
    return dwData > static_cast<std::uint64_t>(INT32_MAX) ? -1 : static_cast<int>(dwData);
}

}  // namespace

// Each registration is kept in messages_, the same list that InstallPageCommands fills.
void Core_MainFrame::InstallMessages() {
    MessageReceiver& receiver = frame_.Messages();
    auto add = [&](UINT msg, MessageHandler handler) {
        messages_.push_back(receiver.OnMessage(msg, std::move(handler)));
    };
    add(P::WM_LUMOBA_REGISTER_TAB, [this](WPARAM web, LPARAM l) {
        // The id is the low word of lParam read as a signed 16-bit value, so 0xFFFF reads as -1.
        // RegisterTab still receives the whole lParam.
        const int id = static_cast<std::int16_t>(Platform::LOWORD(static_cast<std::uint64_t>(l)));
        // The spare path is taken only while spareRegistered_ is set. Otherwise the same id goes
        // through the ordinary RegisterTab path.
        if (id == P::kSpareTabId && spareRegistered_) return RegisterSpare(web);
        return RegisterTab(web, l);
    });
    add(P::WM_LUMOBA_NAV_STATE, [this](WPARAM id, LPARAM code) -> LRESULT {
        OnNavState(TabIdOf(id), code);
        return 0;
    });
    add(P::WM_LUMOBA_NO_ICON, [this](WPARAM id, LPARAM) -> LRESULT {
        OnNoIcon(TabIdOf(id));
        return 0;
    });
    // Both parameters are ignored; the game id is taken from the address bar.
    add(P::WM_LUMOBA_GAMES_SEARCH, [this](WPARAM, LPARAM) -> LRESULT {
        // The suggestion pop-up's selected game.
        GamesSearch(AddressBar::SelectedGameId());
        return 0;
    });
}

// Page commands are keyed by their copy-data code. dwData carries the tab id and the payload
// carries the bytes, which each handler limits in length before using them.
void Core_MainFrame::InstallPageCommands() {
    MessageReceiver& receiver = frame_.Messages();
    auto add = [&](WPARAM code, PageCommandHandler handler) {
        messages_.push_back(receiver.OnPageCommand(code, std::move(handler)));
    };
    // Relayed payloads are capped at kMaxAddressBytes.
    auto text = [](std::string_view payload) {
        return Platform::PayloadText(payload, kMaxAddressBytes);
    };
    add(P::CD_TITLE, [this](std::uint64_t id, std::string_view payload) -> LRESULT {
        OnTitle(TabIdOf(id), payload);
        return 0;
    });
    add(P::CD_ADDRESS, [this](std::uint64_t id, std::string_view payload) -> LRESULT {
        OnAddress(TabIdOf(id), payload, false);
        return 0;
    });
    add(P::CD_DOCUMENT_COMPLETE, [this](std::uint64_t id, std::string_view payload) -> LRESULT {
        OnAddress(TabIdOf(id), payload, true);
        return 0;
    });
    add(P::CD_ICON, [this](std::uint64_t id, std::string_view payload) -> LRESULT {
        OnIcon(TabIdOf(id), payload);
        return 0;
    });
    add(P::CD_LOADING_STARTED, [this](std::uint64_t id, std::string_view) -> LRESULT {
        OnLoading(TabIdOf(id), true);
        return 0;
    });
    add(P::CD_LOADING_FINISHED, [this](std::uint64_t id, std::string_view) -> LRESULT {
        OnLoading(TabIdOf(id), false);
        return 0;
    });
    // The return value of OnNewTabId is the reply the opener receives.
    add(P::CD_NEW_TAB_ID,
        [this](std::uint64_t id, std::string_view) -> LRESULT { return OnNewTabId(TabIdOf(id)); });
    // Blocked pop-ups are recorded only for registered tabs.
    add(P::CD_POPUP_BLOCKED, [this](std::uint64_t id, std::string_view payload) -> LRESULT {
        const int tab = TabIdOf(id);
        if (IsRegistered(tab)) popups_.OnBlocked(tab, payload);
        return 0;
    });
    // The reply is 1 when AddZoneTab succeeded and 0 otherwise.
    add(P::CD_ADD_ZONE_TAB, [this](std::uint64_t, std::string_view) {
        return static_cast<LRESULT>(AddZoneTab() ? 1 : 0);
    });
    // Sign-in and sign-out requests of pages are carried out by the home process.
    auto relay = [this, text](WPARAM code, bool whenLoggedIn) {
        return [this, text, code, whenLoggedIn](std::uint64_t, std::string_view payload) {
            if (frame_.IsLoggedIn() != whenLoggedIn) return LRESULT{0};
            if (HWND home = TabWindow(kHomeTabId)) SendCopyDataToTab(home, code, 0, text(payload));
            return LRESULT{0};
        };
    };
    add(P::CD_RELAY_LOGGED_OUT, relay(P::CD_WEB_LOGIN, false));
    add(P::CD_RELAY_LOGGED_IN, relay(P::CD_WEB_LOGOUT, true));
}

void Core_MainFrame::OnTitle(int id, std::string_view payload) {
    CMyTab* tab = IsRegistered(id) ? FindButton(id) : nullptr;
    if (!tab) {
        g_debug("title for unknown tab %d ignored", id);
        return;
    }
    // The title is cut to kMaxTitleBytes (1024), a tighter limit than addresses get.
    const std::string title = Platform::PayloadText(payload, kMaxTitleBytes);
    tab->SetTitle(title);
    g_debug("tab %d title: %s", id, title.c_str());
}

void Core_MainFrame::OnAddress(int id, std::string_view payload, bool fromNavigation) {
    auto data = TabData(id);
    if (!data) {
        g_debug("address for unknown tab %d ignored", id);
        return;
    }
    std::string url = Platform::PayloadText(payload, kMaxAddressBytes);
    if (data->url != url) data->url = std::move(url);
    // Only CD_DOCUMENT_COMPLETE sets fromNavigation; only then is the visit recorded, using the
    // tab button's current title.
    data->urlFromNavigation = fromNavigation;
    if (CMyTab* tab = fromNavigation ? FindButton(id) : nullptr)
        AddressBar::RecordTabVisit(id, data->url, tab->GetTitle());
    g_debug("tab %d %s: %s", id, fromNavigation ? "navigation complete" : "address",
            data->url.c_str());
    // The pop-up tracker hears about every address report, whether it came from a navigation or
    // not.
    popups_.OnAddress(id, data->url);
    if (id == CurrentTab()) RefreshToolbar();
}

void Core_MainFrame::OnIcon(int id, std::string_view payload) {
    auto data = TabData(id);
    CMyTab* tab = data ? FindButton(id) : nullptr;
    if (!tab) {
        g_debug("icon for unknown tab %d ignored", id);
        return;
    }
    // A path that fails any check below clears the icon through OnNoIcon rather than keeping the
    // previous one.
    const std::string path = Platform::PayloadText(payload, 4096);
    // Only an absolute path of a regular file that decodes as an image is shown.
    std::error_code ec;
    // For example, "icons/a.png" fails because it does not start with '/', and a directory fails
    // the regular-file test. The error_code overload makes a filesystem error count as false
    // instead of throwing.
    bool ok = !path.empty() && path[0] == '/' && std::filesystem::is_regular_file(path, ec);
    // The file must also decode at 16×16 to be accepted.
    if (ok) ok = UI::LoadImageFile(path, {16, 16}) != nullptr;
    if (!ok) {
        g_debug("tab %d: icon %s refused", id, path.c_str());
        OnNoIcon(id);
        return;
    }
    data->iconFile = path;
    tab->SetIconFile(path);
    // The icon is noted against the tab's address as it stands when the icon arrives.
    AddressBar::NoteTabIcon(data->url, path);
    g_debug("tab %d icon: %s", id, path.c_str());
    if (id == CurrentTab()) RefreshToolbar();
}

void Core_MainFrame::OnNoIcon(int id) {
    auto data = TabData(id);
    CMyTab* tab = data ? FindButton(id) : nullptr;
    if (!tab) return;
    data->iconFile.clear();
    tab->SetIconFile(std::string());
    g_debug("tab %d: no icon", id);
    if (id == CurrentTab()) RefreshToolbar();
}

void Core_MainFrame::OnLoading(int id, bool started) {
    auto data = TabData(id);
    CMyTab* tab = data ? FindButton(id) : nullptr;
    if (!tab) {
        g_debug("loading report for unknown tab %d ignored", id);
        return;
    }
    tab->SetLoading(started);
    // `loaded` is always the inverse of the last report, so a finished report shows refresh and a
    // started report shows stop.
    data->loaded = !started;
    g_debug("tab %d loading %s", id, started ? "started" : "finished");
    if (id == CurrentTab()) RefreshToolbar();
}

void Core_MainFrame::OnNavState(int id, LPARAM code) {
    auto data = TabData(id);
    if (!data) {
        g_debug("navigation state for unknown tab %d ignored", id);
        return;
    }
    switch (code) {
        case P::kForwardUnavailable:
            data->forwardEnabled = false;
            break;
        case P::kForwardAvailable:
            data->forwardEnabled = true;
            break;
        case P::kBackUnavailable:
            data->backEnabled = false;
            break;
        case P::kBackAvailable:
            data->backEnabled = true;
            break;
        // Unknown codes return early, leaving both flags unchanged and skipping the toolbar
        // refresh.
        default:
            g_debug("tab %d: navigation state %lld ignored", id, static_cast<long long>(code));
            return;
    }
    g_debug("tab %d navigation state: back %d forward %d", id, data->backEnabled,
            data->forwardEnabled);
    if (id == CurrentTab()) RefreshToolbar();
}

bool Core_MainFrame::MayOpenPageWindow(int opener) {
    // The per-opener budget is charged on the monotonic clock. More than kBurst requests at once
    // from one opener are refused until Take allows one again.
    if (newWindows_.Take(opener, g_get_monotonic_time())) return true;
    g_message("tab %d: a new window refused: its pages asked for more than %d at once", opener,
              NewWindowLimit::kBurst);
    return false;
}

LRESULT Core_MainFrame::OnNewTabId(int opener) {
    CMyTab* tab = FindButton(opener);
    if (!tab || !IsRegistered(opener)) {
        g_debug("new tab for unknown tab %d refused", opener);
        return 1;
    }
    // A refused request and an unknown opener give the same reply of 1.
    if (!MayOpenPageWindow(opener)) return 1;
    // The next ordinary id is read before AddTab and is returned only if AddTab succeeds.
    const int id = strips_.PeekNextOrdinaryId();
    // The page's new window lives in the opener's process, so in its session too.
    if (!AddTab(tab->IsRight(), std::string(), false, tab->GetSessionSlot())) return 1;
    return id;
}

}  // namespace Lumoba::Frame
