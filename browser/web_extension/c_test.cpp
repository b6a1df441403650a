#include "browser/web_extension/c_test.h"

#include <glib.h>

#include "platform/protocol.h"

namespace Lumoba::Web {

namespace {

namespace P = Lumoba::Protocol;
using A = BridgeAction;

// "initSet" keeps its name so that a page finds it, but no argument count is
// accepted: every call of it is "not implemented".
constexpr int kNeverAccepted = -1;

constexpr BridgeMethod kMethods[] = {
    {"OpenGame", 100, 1, A::CopyDataText, P::CD_OPEN_GAME},
    {"LoginInSuccess", 101, 1, A::CopyDataText, P::CD_LOGIN_SUCCESS},
    {"LoginOut", 102, 1, A::CopyDataText, P::CD_LOGOUT},
    {"LoginInError", 103, 1, A::CopyDataText, P::CD_LOGIN_ERROR},
    {"callLogin", 104, 0, A::ShowLogin},
    {"callLogOut", 105, 0, A::AccountCommand, P::kBridgeLogout},
    {"callTab", 106, 1, A::CopyDataText, P::CD_CALL_TAB},
    {"callSetPage", 107, 0, A::AccountCommand, P::kBridgeOpenSettings},
    {"wipeCache", 108, 0, A::AccountCommand, P::kBridgeWipeCache},
    {"callSaveSet", 109, 1, A::CopyDataText, P::CD_SAVE_SETTING},
    {"initSet", 110, kNeverAccepted, A::ReadSettings},
    {"updateAvatar", 111, 0, A::AccountCommand, P::kBridgeUpdateAvatar},
    {"addFavorite", 112, 2, A::AddFavorite},
};

}  // namespace

CTest::CTest(Platform::HWND frameWindow) : BridgeObject(kMethods, frameWindow) {}

std::optional<DISPID> CTest::GetIDsOfNames(std::string_view name) const {
    g_debug("CTest::GetIDsOfNames");
    return BridgeObject::GetIDsOfNames(name);
}

}  // namespace Lumoba::Web
