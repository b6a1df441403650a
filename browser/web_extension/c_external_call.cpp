#include "browser/web_extension/c_external_call.h"

#include "platform/protocol.h"

namespace Lumoba::Web {

namespace {

namespace P = Lumoba::Protocol;
using A = BridgeAction;

// Names, ids and argument counts are the contract with the service's pages.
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
    {"initSet", 110, 0, A::ReadSettings},
    {"updateAvatar", 111, 0, A::AccountCommand, P::kBridgeUpdateAvatar},
    {"callSelf", 112, 1, A::CopyDataText, P::CD_CALL_SELF},
    {"callLocalDBSyncer", 113, 1, A::CopyDataText, P::CD_LOCAL_DB_SYNC},
    {"callRegister", 114, 0, A::FirstRunFlag},
    {"addFavorite", 115, 2, A::AddFavorite},
};

}  // namespace

CExternalCall::CExternalCall(Platform::HWND frameWindow) : BridgeObject(kMethods, frameWindow) {}

}  // namespace Lumoba::Web
