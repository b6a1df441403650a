/*
 * Validates frame headers and splits a received byte stream into complete request frames;
 * TakeRequestFrames runs CheckHeader on each header before it looks at that header's payload.
 */
#include "platform/bus_frame.h"

#include <cstring>

namespace Lumoba::Platform::Bus {

HeaderCheck CheckHeader(const FrameHeader& h, std::size_t maxPayload) {
    if (h.magic != kFrameMagic) return HeaderCheck::BadMagic;
    if (h.type != FrameType::Send && h.type != FrameType::Post && h.type != FrameType::Reply)
        return HeaderCheck::BadType;
    if ((h.flags & ~kFlagCopyData) != 0) return HeaderCheck::BadFlags;
    // Size is checked before the payload rule, so an oversized copy-data request reports TooLarge
    // rather than BadFlags.
    if (h.cbData > maxPayload) return HeaderCheck::TooLarge;
    // Only copy-data requests carry bytes.
    if (h.cbData != 0 && (h.type == FrameType::Reply || !(h.flags & kFlagCopyData)))
        return HeaderCheck::BadFlags;
    return HeaderCheck::Ok;
}

std::size_t TakeRequestFrames(std::span<const std::uint8_t> bytes, std::size_t maxPayload,
                              const FrameSink& deliver, HeaderCheck& refused) {
    refused = HeaderCheck::Ok;
    std::size_t used = 0;
    while (bytes.size() - used >= sizeof(FrameHeader)) {
        FrameHeader h;
        // The header is copied out because the buffer gives no alignment for the packed struct.
        std::memcpy(&h, bytes.data() + used, sizeof h);
        refused = CheckHeader(h, maxPayload);
        if (refused == HeaderCheck::Ok && h.type == FrameType::Reply)
            refused = HeaderCheck::NotRequest;
        if (refused != HeaderCheck::Ok) break;
        // A header whose payload is still partial stops the loop with refused Ok: with 60 bytes
        // held and cbData 10, used stays 0 until all 66 bytes are present.
        if (bytes.size() - used - sizeof h < h.cbData) break;
        deliver(h, bytes.subspan(used + sizeof h, h.cbData));
        used += sizeof h + h.cbData;
    }
    return used;
}

}  // namespace Lumoba::Platform::Bus
