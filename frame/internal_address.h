#pragma once
// The program's own "lumoba://" addresses: which tab an address names, and which
// address a tab shows in the address bar.
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Frame {

// Fixed ids of the internal pages; ordinary tabs start at kFirstOrdinaryTabId.
inline constexpr int kHomeTabId = 0;
inline constexpr int kZoneTabId = 1;
inline constexpr int kSettingsTabId = 2;
inline constexpr int kIdCardTabId = 3;
inline constexpr int kProtocolTabId = 4;
inline constexpr int kFirstOrdinaryTabId = 6;

inline constexpr std::string_view kInternalScheme = "lumoba://";
inline constexpr std::string_view kGamesSearchPrefix = "lumoba://games/s?wd=";

// What opening an address means.
struct InternalAddress {
    enum class Kind {
        Ordinary,     // not a "lumoba://" address
        SelectHome,   // "lumoba://home" and every unknown "lumoba://" address
        Zone,         // "lumoba://zone"
        GamesSearch,  // "lumoba://games/s?wd=..."
        InternalTab,  // settings, identity card, agreement: `tabId` 2..4
    };
    Kind kind = Kind::Ordinary;
    int tabId = -1;
};

// The scheme test ignores case; the rows match exactly (so "LUMOBA://HOME" is
// an unknown internal address, which selects home).
InternalAddress ClassifyAddress(std::string_view address);

// The internal address of tab ids 0 to 4, else nullopt.
std::optional<std::string> InternalAddressOf(int tabId);

// What the address bar shows for a tab: its internal address for ids 0 to 4,
// else its own address.
std::string ReverseMapAddress(int tabId, const std::string& url);

}  // namespace Lumoba::Frame
