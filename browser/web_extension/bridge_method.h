#pragma once
// One entry of a script bridge's method table: the name a page calls, its
// dispatch id, how many arguments it takes and what the call does.
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::Web {

using DISPID = int;

enum class BridgeAction {
    CopyDataText,    // copy-data `code` with the one text argument
    AccountCommand,  // message 0x4E8 with `code` as wParam
    ShowLogin,       // message 0x4E9
    ReadSettings,    // returns the settings page JSON ("initSet")
    FirstRunFlag,    // returns the first-run flag ("callRegister")
    AddFavorite,     // copy-data 1026 with URL and title
};

struct BridgeMethod {
    std::string_view name;
    DISPID dispid;
    int argumentCount;
    BridgeAction action;
    Platform::WPARAM code = 0;  // copy-data code or account command
};

}  // namespace Lumoba::Web
