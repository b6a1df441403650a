/*
 * Classifies addresses of the program's own scheme and maps the fixed internal tab ids back to
 * their addresses, both through kRows, whose index is the tab id.
 */
#include "frame/internal_address.h"

#include <array>
#include <utility>

#include "ui/attribute_value.h"

namespace Lumoba::Frame {
namespace {

// Rows must stay in tab id order, since every lookup indexes kRows by id.
constexpr std::array<std::pair<int, std::string_view>, 5> kRows{{
    {kHomeTabId, "lumoba://home"},
    {kZoneTabId, "lumoba://zone"},
    {kSettingsTabId, "lumoba://settings"},
    {kIdCardTabId, "lumoba://id"},
    {kProtocolTabId, "lumoba://protocol"},
}};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && UI::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

InternalAddress ClassifyAddress(std::string_view a) {
    using K = InternalAddress::Kind;
    if (!StartsWithNoCase(a, kInternalScheme)) return {K::Ordinary, -1};
    if (a == kRows[kHomeTabId].second) return {K::SelectHome, kHomeTabId};
    if (a == kRows[kZoneTabId].second) return {K::Zone, kZoneTabId};
    if (StartsWithNoCase(a, kGamesSearchPrefix)) return {K::GamesSearch, -1};
    // Only ids 2..4 are tried here, because home and zone were matched above.
    for (int id = kSettingsTabId; id <= kProtocolTabId; ++id)
        if (a == kRows[id].second) return {K::InternalTab, id};
    return {K::SelectHome, kHomeTabId};
}

std::optional<std::string> InternalAddressOf(int tabId) {
    // Id 5 and up, including ordinary tabs from 6, give nullopt, so ReverseMapAddress keeps those
    // tabs' own url.
    if (tabId < 0 || tabId >= static_cast<int>(kRows.size())) return std::nullopt;
    return std::string(kRows[tabId].second);
}

std::string ReverseMapAddress(int tabId, const std::string& url) {
    if (auto internal = InternalAddressOf(tabId)) return *internal;
    return url;
}

}  // namespace Lumoba::Frame
