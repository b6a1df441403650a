#pragma once
// The change request the account dialogs send to their owner window: copy-data
// CD_ACCOUNT_CHANGE with dwData = (tag << 8) | operation and the request as
// compact JSON. The owner's account folder applies it (or ignores it when it
// names nothing it knows).
#include <json/value.h>

#include <cstdint>

#include "platform/window_types.h"

namespace Lumoba::Dialog {

// The operation codes of the account folder's change requests.
inline constexpr int kAccountOpAddGroup = 5;
inline constexpr int kAccountOpAddAccount = 6;
inline constexpr int kAccountOpDeleteGroup = 7;
inline constexpr int kAccountOpDeleteAccount = 8;
inline constexpr int kAccountOpRenameGroup = 9;
inline constexpr int kAccountOpEditAccount = 10;
inline constexpr int kAccountOpMoveAccount = 11;

// The dwData of a request on entry `tag` (0 when none applies).
constexpr std::uint64_t AccountChangeCode(int operation, int tag) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(tag)) << 8) |
           static_cast<std::uint64_t>(operation & 0xFF);
}

// Sends the request to `owner`; false when there is no such window.
bool SendAccountChange(Platform::HWND owner, int operation, int tag, const Json::Value& request);

}  // namespace Lumoba::Dialog
