/*
 * Routes the requests that the service's pages send through the script bridge to the main frame.
 * InstallBridgeRequests builds a BridgeRequests on the heap and calls Install, which registers
 * three page-command handlers with the frame's MessageReceiver and sets the frame's requestAvatar
 * hook. Each handler turns its payload into text and checks any address with
 * IsOpenablePageAddress. It then opens the address through the frame's openAddress hook, or relays
 * the text as copy-data to the current tab's web window. The registrations and the hook capture
 * this, so the returned InstalledBridgeRequests must outlive none of them past the frame.
 */
#include "frame/bridge_requests.h"

#include <glib.h>
#include <json/value.h>

#include <cstdio>
#include <memory>

#include "dialogs/c_prompt_dlg.h"
#include "frame/folder_picker.h"
#include "frame/main_frame.h"
#include "frame/message_receiver.h"
#include "frame/settings_page_handler.h"
#include "frame/tab_sends.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/payload_text.h"
#include "platform/protocol.h"
#include "service/router_method.h"

namespace Lumoba::Frame {

namespace P = Protocol;
using Platform::HWND;
using Platform::LPARAM;
using Platform::LRESULT;
using Platform::WPARAM;

namespace {

// Longest request text parsed as JSON (bytes); the bridge allows more, pages never need it.
constexpr std::size_t kMaxRequestBytes = 256 * 1024;
// How much of a request text goes into a debug line.
constexpr int kLoggedBytes = 300;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::optional<Json::Value> ParseObject(std::string_view text) {
    // Yields nullopt for text the parser rejects (it is given kMaxRequestBytes as its limit) and
    // for valid JSON that is not an object, such as an array or a bare string.
    auto root = Platform::ParseJson(text, {.maxBytes = kMaxRequestBytes});
    if (!root || !root->isObject()) return std::nullopt;
    return root;
}

}  // namespace

// The handlers and what they share; registered with the frame while it lives.
class BridgeRequests {
  public:
    // tabs_ and folders_ are declared before settingsPage_, so they are already built when
    // settingsPage_ takes &folders_ and tabs_'s callbacks. folders_ asks the frame for its GTK
    // window only when it calls the lambda.
    BridgeRequests(CMainFrame& frame, BridgeTabs tabs)
        : frame_(frame),
          tabs_(std::move(tabs)),
          folders_([&frame] { return frame.GetGtkWindow(); }),
          settingsPage_(&folders_, tabs_.tabWindow, tabs_.broadcast) {}
    // The hook's lambda captures this, so it is cleared here; without installed_ a never-installed
    // object would also wipe a hook that belongs to someone else.
    ~BridgeRequests() {
        if (installed_) frame_.Hooks().requestAvatar = nullptr;
    }
    // Copies are refused because the registered lambdas point at this one object.
    BridgeRequests(const BridgeRequests&) = delete;
    BridgeRequests& operator=(const BridgeRequests&) = delete;

    void Install();

  private:
    // With no currentTab hook the current tab is taken to be 0; with no tabWindow callback every
    // tab has window 0.
    int CurrentTab() const { return frame_.Hooks().currentTab ? frame_.Hooks().currentTab() : 0; }
    HWND TabWindow(int id) const { return tabs_.tabWindow ? tabs_.tabWindow(id) : 0; }

    // Tab -1 is passed by callSelf and OpenGame; callTab passes the current tab. Without an
    // openAddress hook the user only gets the not-implemented notice.
    void OpenAddress(const std::string& address, int tab) {
        g_debug("bridge: open %s in tab %d", address.c_str(), tab);
        if (frame_.Hooks().openAddress) {
            frame_.Hooks().openAddress(address, tab);
        } else {
            Notice();
        }
    }

    void Notice() {
        // The dialog runs inside a message handler, so its exceptions are caught here and reported
        // on stderr instead of propagating into the receiver.
        try {
            Dialog::CPromptDlg::ShowNotice(CMainFrame::kNotImplementedText, frame_.GetGtkWindow());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "main frame: notice: %s\n", e.what());
        }
    }

    void OnCallSelf(std::string_view payload) {
        const std::string text = Platform::PayloadText(payload);
        const SiteRequest request = ParseSiteRequest(text);
        switch (request.kind) {
            case SiteRequest::Kind::OpenSite:
                OpenAddress(request.site, -1);
                return;
            case SiteRequest::Kind::Relay: {
                const int tab = CurrentTab();
                const HWND web = TabWindow(tab);
                // %.*s with kLoggedBytes caps the logged text at 300 bytes, however long the
                // request is.
                g_debug("bridge: callSelf relayed to tab %d: %.*s", tab, kLoggedBytes,
                        text.c_str());
                if (web) SendCopyDataToTab(web, P::CD_WEB_CALL_FUNCTION, 0, text);
                return;
            }
            case SiteRequest::Kind::Invalid:
                g_debug("bridge: callSelf refused: %.*s", kLoggedBytes, text.c_str());
                return;
        }
    }

    void OnOpenGame(std::string_view payload) {
        // GameAddress accepts both plain text and a JSON object, so the payload is passed
        // unparsed.
        if (auto address = GameAddress(Platform::PayloadText(payload))) {
            OpenAddress(*address, -1);
        } else {
            g_debug("bridge: OpenGame without an address that may be opened");
        }
    }

    void OnCallTab(std::string_view payload) {
        // The whole payload is the address; it is not read as JSON.
        const std::string address = Platform::PayloadText(payload);
        if (IsOpenablePageAddress(address)) {
            OpenAddress(address, CurrentTab());
        } else {
            g_debug("bridge: callTab refused: %.*s", kLoggedBytes, address.c_str());
        }
    }

    void RequestAvatar() {
        const std::int64_t userId = frame_.UserId();
        // Nothing is sent while signed out or when the user id is not positive. The request goes
        // with empty parameters, and whether the router queued it is only logged.
        if (!frame_.IsLoggedIn() || userId <= 0) {
            g_debug("bridge: avatar requested while nobody is signed in; ignored");
            return;
        }
        const bool sent = frame_.Router().SendRequest({}, Service::kAvatarGet);
        g_debug("bridge: avatar.get for user %lld %s", static_cast<long long>(userId),
                sent ? "queued" : "dropped");
    }

    CMainFrame& frame_;
    BridgeTabs tabs_;
    FolderPicker folders_;
    SettingsPageHandler settingsPage_;
    // Set only by Install; the destructor reads it.
    bool installed_ = false;
    MessageRegistrations messages_;  // last: they go first
};

void BridgeRequests::Install() {
    MessageReceiver& receiver = frame_.Messages();
    // Adapts a member handler to the receiver's callback: the 64-bit first argument is ignored and
    // 0 is always returned.
    auto text = [this](void (BridgeRequests::*handler)(std::string_view)) {
        return [this, handler](std::uint64_t, std::string_view payload) -> LRESULT {
            (this->*handler)(payload);
            return 0;
        };
    };
    messages_.push_back(receiver.OnPageCommand(P::CD_CALL_SELF, text(&BridgeRequests::OnCallSelf)));
    messages_.push_back(receiver.OnPageCommand(P::CD_OPEN_GAME, text(&BridgeRequests::OnOpenGame)));
    messages_.push_back(receiver.OnPageCommand(P::CD_CALL_TAB, text(&BridgeRequests::OnCallTab)));
    // The hook is set after the registrations, and installed_ only after that, so a registration
    // that fails leaves the frame's hook untouched.
    frame_.Hooks().requestAvatar = [this] { RequestAvatar(); };
    installed_ = true;
}

BridgeTabs SinglePageTabs(std::function<HWND()> pageWindow) {
    BridgeTabs tabs;
    // Every tab id maps to the one page window, and an empty pageWindow gives window 0.
    tabs.tabWindow = [pageWindow](int) { return pageWindow ? pageWindow() : HWND{0}; };
    // Reports 1 when the copy-data went to the page and 0 when there is no window.
    tabs.broadcast = [pageWindow](WPARAM code, std::string_view payload) -> std::size_t {
        const HWND web = pageWindow ? pageWindow() : 0;
        if (!web) return 0;
        SendCopyDataToTab(web, code, 0, payload);
        return 1;
    };
    return tabs;
}

// These are defaulted here, where BridgeRequests is complete, so the unique_ptr can destroy it.
InstalledBridgeRequests::InstalledBridgeRequests() = default;
InstalledBridgeRequests::InstalledBridgeRequests(std::unique_ptr<BridgeRequests> requests)
    : requests_(std::move(requests)) {}
InstalledBridgeRequests::InstalledBridgeRequests(InstalledBridgeRequests&&) noexcept = default;
InstalledBridgeRequests& InstalledBridgeRequests::operator=(InstalledBridgeRequests&&) noexcept =
    default;
InstalledBridgeRequests::~InstalledBridgeRequests() = default;

InstalledBridgeRequests InstallBridgeRequests(CMainFrame& frame, BridgeTabs tabs) {
    // The object lives on the heap so that the this captured by its lambdas stays valid while the
    // handle is moved.
    auto requests = std::make_unique<BridgeRequests>(frame, std::move(tabs));
    requests->Install();
    return InstalledBridgeRequests(std::move(requests));
}

bool IsOpenablePageAddress(std::string_view address) {
    if (address.empty() || address.size() > kMaxPageAddressBytes) return false;
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F) return false;
    if (StartsWithNoCase(address, "about:")) return address == "about:blank";
    for (std::string_view scheme : {"http://", "https://", "lumoba://"})
        if (StartsWithNoCase(address, scheme)) return address.size() > scheme.size();
    return false;
}

SiteRequest ParseSiteRequest(std::string_view json) {
    SiteRequest request;
    auto root = ParseObject(json);
    if (!root) return request;
    // A present "site" that is null, not a string, or not openable leaves the kind Invalid; it
    // never falls back to Relay.
    if (!root->isMember("site")) {
        request.kind = SiteRequest::Kind::Relay;
        return request;
    }
    const Json::Value& site = (*root)["site"];
    if (site.isString() && IsOpenablePageAddress(site.asString())) {
        request.kind = SiteRequest::Kind::OpenSite;
        request.site = site.asString();
    }
    return request;
}

std::optional<std::string> GameAddress(std::string_view payload) {
    // Text that is not a JSON object is taken as the address itself. For an object, "site" is
    // tried before "url" and only a string counts, so an object with neither yields an empty
    // address, which is refused.
    std::string address(payload);
    if (auto root = ParseObject(payload)) {
        address.clear();
        for (const char* member : {"site", "url"}) {
            const Json::Value& value = (*root)[member];
            if (value.isString()) {
                address = value.asString();
                break;
            }
        }
    }
    if (!IsOpenablePageAddress(address)) return std::nullopt;
    return address;
}

}  // namespace Lumoba::Frame
