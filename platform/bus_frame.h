#pragma once
// The wire format of the message bus between processes: a fixed header followed
// by cbData payload bytes. Decoding refuses anything that is not exactly a frame
// this version writes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/window_types.h"

namespace Lumoba::Platform::Bus {

enum class FrameType : std::uint16_t { Send = 1, Post = 2, Reply = 3 };

inline constexpr std::uint32_t kFrameMagic = 0x31424D4C;  // "LMB1"
inline constexpr std::uint16_t kFlagCopyData = 1;

#pragma pack(push, 1)
struct FrameHeader {
    std::uint32_t magic = kFrameMagic;
    FrameType type = FrameType::Send;
    std::uint16_t flags = 0;
    std::uint64_t seq = 0;
    std::uint64_t hwnd = 0;
    std::uint32_t msg = 0;
    std::uint32_t cbData = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;  // the result in a Reply frame
    std::uint64_t dwData = 0;
};
#pragma pack(pop)
static_assert(sizeof(FrameHeader) == 56);

enum class HeaderCheck { Ok, BadMagic, BadType, BadFlags, TooLarge, NotRequest };

// Checks a received header before its payload is read.
HeaderCheck CheckHeader(const FrameHeader& h, std::size_t maxPayload);

// Receives one complete frame: its header and its payload bytes.
using FrameSink =
    std::function<void(const FrameHeader& header, std::span<const std::uint8_t> payload)>;

// Hands each complete request frame (Send or Post) at the front of `bytes` to
// `deliver`, in order, and returns how many bytes they took; a frame that has not
// fully arrived is left for later. At the first header that is not a request
// frame this version writes, `refused` says why and nothing after it is handed
// over: the sender must be dropped. `refused` is Ok otherwise.
std::size_t TakeRequestFrames(std::span<const std::uint8_t> bytes, std::size_t maxPayload,
                              const FrameSink& deliver, HeaderCheck& refused);

}  // namespace Lumoba::Platform::Bus
