#pragma once
// The change request the account dialogs send to their owner window: copy-data
// CD_ACCOUNT_CHANGE with dwData = (tag << 8) | operation and the request as
// compact JSON. The owner's account folder applies it (or ignores it when it
// names nothing it knows).
#include <json/value.h>

#include "platform/protocol.h"
#include "platform/window_types.h"

namespace Lumoba::Dialog {

// The operation codes (Protocol::kAccountOp...) and dwData of a request are
// declared with the copy-data code in platform/protocol.h.
using Protocol::AccountChangeCode;

// Sends the request to `owner`; false when there is no such window.
bool SendAccountChange(Platform::HWND owner, int operation, int tag, const Json::Value& request);

}  // namespace Lumoba::Dialog
