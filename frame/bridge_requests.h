#pragma once
// What the main window does with the requests of the service's pages that arrive
// through the script bridge (window.external):
//
//   copy-data 1027 "callSelf"  JSON with "site": open the address in a new tab;
//                              without it: relayed to the current tab's page
//                              (copy-data 1027, the page function "func").
//   copy-data 1044 "OpenGame"  the game's address (text, or JSON "site"/"url"): a new tab.
//   copy-data 1051 "callTab"   the address in the current tab.
//   message 0x4E8 0x418        (the main window's) asks requestAvatar: router
//                              "avatar.get" while signed in.
//   copy-data 1053             (the main window's) the settings page
//                              (SettingsPageHandler, with the folder chooser and
//                              the tab windows given here).
//
// Addresses from pages are opened only when they are http(s), "lumoba://" or
// "about:blank": a page must not make a tab run "javascript:" or read "file:".
//
//   auto bridge = InstallBridgeRequests(frame, tabs);   // after frame.Create
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::Frame {

class CMainFrame;

// How the requests reach the tabs' web windows.
struct BridgeTabs {
    // The web window of a registered tab, 0 for any other id.
    std::function<Platform::HWND(int tabId)> tabWindow;
    // Sends copy-data `code` to every registered tab window; how many got it.
    std::function<std::size_t(Platform::WPARAM code, std::string_view payload)> broadcast;
};

// Tabs for a window that shows a single page, whatever its tab id.
BridgeTabs SinglePageTabs(std::function<Platform::HWND()> pageWindow);

class BridgeRequests;

// The bridge's handlers, registered with a frame; destroying this takes them away
// again (before the frame goes).
class InstalledBridgeRequests {
  public:
    InstalledBridgeRequests();
    explicit InstalledBridgeRequests(std::unique_ptr<BridgeRequests> requests);
    InstalledBridgeRequests(InstalledBridgeRequests&&) noexcept;
    InstalledBridgeRequests& operator=(InstalledBridgeRequests&&) noexcept;
    ~InstalledBridgeRequests();

  private:
    std::unique_ptr<BridgeRequests> requests_;
};

// Registers the handlers with `frame` (copy-data 1027, 1044, 1051 and the
// frame's requestAvatar hook); throws MessageRegistrationError when another
// part already owns one of them.
[[nodiscard]] InstalledBridgeRequests InstallBridgeRequests(CMainFrame& frame, BridgeTabs tabs);

// Longest address taken from a page (bytes).
inline constexpr std::size_t kMaxPageAddressBytes = 4096;

// True for an address a page may open: http://, https://, lumoba:// (any case)
// or about:blank, without control characters and at most kMaxPageAddressBytes.
bool IsOpenablePageAddress(std::string_view address);

// A "callSelf" request.
struct SiteRequest {
    enum class Kind { OpenSite, Relay, Invalid };
    Kind kind = Kind::Invalid;
    std::string site;  // OpenSite: the address to open
};
// Parses the JSON text: an object with a string "site" opens it (refused when
// not openable), an object without "site" is relayed; anything else is invalid.
SiteRequest ParseSiteRequest(std::string_view json);

// The address an "OpenGame" request names: the text itself, or the "site" or
// "url" member of a JSON object. nullopt when it is not openable.
std::optional<std::string> GameAddress(std::string_view payload);

}  // namespace Lumoba::Frame
