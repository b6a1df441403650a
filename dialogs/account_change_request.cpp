/*
 * Sends an account change request to the owner window as copy data; true only means the window
 * existed and the message went out, not that it was applied.
 */
#include "dialogs/account_change_request.h"

#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Dialog {

bool SendAccountChange(Platform::HWND owner, int operation, int tag, const Json::Value& request) {
    if (!owner || !Platform::IsWindow(owner)) return false;
    Platform::SendCopyData(owner, Protocol::CD_ACCOUNT_CHANGE, AccountChangeCode(operation, tag),
                           Platform::CompactJson(request));
    return true;
}

}  // namespace Lumoba::Dialog
