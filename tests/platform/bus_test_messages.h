#pragma once
// Messages understood by the bus-test peer process.
#include <cstddef>
#include <cstdint>

#include "platform/message_bus.h"

namespace Lumoba::Test {

using Platform::UINT;
inline constexpr UINT kMsgAdd = Platform::WM_USER + 1;                 // returns wParam + lParam
inline constexpr UINT kMsgReplyEarlyThenWork = Platform::WM_USER + 2;  // replies wParam, then sleeps lParam ms
inline constexpr UINT kMsgCallBack = Platform::WM_USER + 3;            // sends kMsgAdd(1, lParam) to wParam, returns +1
inline constexpr UINT kMsgSendMany = Platform::WM_USER + 4;            // sends lParam kMsgAdd to wParam
inline constexpr UINT kMsgDone = Platform::WM_USER + 5;                // posted back: lParam = sum
inline constexpr UINT kMsgDieNow = Platform::WM_USER + 6;              // exits without answering
inline constexpr UINT kMsgSleepThenAnswer = Platform::WM_USER + 7;     // sleeps lParam ms, returns w

// FNV-1a over the payload, so both ends can check every byte arrived.
inline std::uint64_t Fingerprint(const void* data, std::size_t size) {
    std::uint64_t h = 1469598103934665603ull ^ size;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h & 0x7FFFFFFFFFFFFFFFull;
}

}  // namespace Lumoba::Test
