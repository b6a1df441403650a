#pragma once
// The one table of window.external's methods. The tab pages' object and the login
// pages' object offer the same methods with the same actions; they differ only in
// which methods they offer, under which dispatch id and with how many arguments,
// so each object has a column of its own and its method list is built from it.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "browser/web_extension/bridge_method.h"
#include "platform/protocol.h"

namespace Lumoba::Web {

// The objects that take their methods from the table.
enum class BridgePage {
    Tab,    // CExternalCall: the tab pages
    Login,  // CTest: the hidden login browser and the invitation window
};

// A method as one object offers it.
struct BridgeSlot {
    DISPID dispid;
    int argumentCount;
};

struct BridgeMethodRow {
    std::string_view name;
    BridgeAction action;
    Platform::WPARAM code;  // copy-data code or account command; 0 when none
    std::optional<BridgeSlot> tab;
    std::optional<BridgeSlot> login;

    constexpr const std::optional<BridgeSlot>& On(BridgePage page) const {
        return page == BridgePage::Tab ? tab : login;
    }
};

// An argument count no call has: the method is found by its name, and every call
// of it is "not implemented".
inline constexpr int kNeverAccepted = -1;

namespace BridgeMethodTable {

namespace P = Lumoba::Protocol;
using A = BridgeAction;
inline constexpr std::nullopt_t kAbsent = std::nullopt;

// Names, ids and argument counts are the contract with the service's pages.
inline constexpr BridgeMethodRow kRows[] = {
    // {name, action, code, on the tab pages, on the login pages}
    {"OpenGame", A::CopyDataText, P::CD_OPEN_GAME, {{100, 1}}, {{100, 1}}},
    {"LoginInSuccess", A::CopyDataText, P::CD_LOGIN_SUCCESS, {{101, 1}}, {{101, 1}}},
    {"LoginOut", A::CopyDataText, P::CD_LOGOUT, {{102, 1}}, {{102, 1}}},
    {"LoginInError", A::CopyDataText, P::CD_LOGIN_ERROR, {{103, 1}}, {{103, 1}}},
    {"callLogin", A::ShowLogin, 0, {{104, 0}}, {{104, 0}}},
    {"callLogOut", A::AccountCommand, P::kBridgeLogout, {{105, 0}}, {{105, 0}}},
    {"callTab", A::CopyDataText, P::CD_CALL_TAB, {{106, 1}}, {{106, 1}}},
    {"callSetPage", A::AccountCommand, P::kBridgeOpenSettings, {{107, 0}}, {{107, 0}}},
    {"wipeCache", A::AccountCommand, P::kBridgeWipeCache, {{108, 0}}, {{108, 0}}},
    {"callSaveSet", A::CopyDataText, P::CD_SAVE_SETTING, {{109, 1}}, {{109, 1}}},
    // The login pages find "initSet" by its name but may not read the settings.
    {"initSet", A::ReadSettings, 0, {{110, 0}}, {{110, kNeverAccepted}}},
    {"updateAvatar", A::AccountCommand, P::kBridgeUpdateAvatar, {{111, 0}}, {{111, 0}}},
    {"callSelf", A::CopyDataText, P::CD_CALL_SELF, {{112, 1}}, kAbsent},
    {"callLocalDBSyncer", A::CopyDataText, P::CD_LOCAL_DB_SYNC, {{113, 1}}, kAbsent},
    {"callRegister", A::FirstRunFlag, 0, {{114, 0}}, kAbsent},
    {"addFavorite", A::AddFavorite, 0, {{115, 2}}, {{112, 2}}},
};

constexpr std::size_t CountOn(BridgePage page) {
    std::size_t n = 0;
    for (const BridgeMethodRow& row : kRows)
        if (row.On(page)) ++n;
    return n;
}

}  // namespace BridgeMethodTable

// The methods `page` offers, in the table's order.
template <BridgePage page>
constexpr std::array<BridgeMethod, BridgeMethodTable::CountOn(page)> BridgeMethodsOn() {
    std::array<BridgeMethod, BridgeMethodTable::CountOn(page)> methods{};
    std::size_t i = 0;
    for (const BridgeMethodRow& row : BridgeMethodTable::kRows) {
        if (const auto& slot = row.On(page))
            methods[i++] = {row.name, slot->dispid, slot->argumentCount, row.action, row.code};
    }
    return methods;
}

}  // namespace Lumoba::Web
