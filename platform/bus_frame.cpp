#include "platform/bus_frame.h"

namespace Lumoba::Platform::Bus {

HeaderCheck CheckHeader(const FrameHeader& h, std::size_t maxPayload) {
    if (h.magic != kFrameMagic) return HeaderCheck::BadMagic;
    if (h.type != FrameType::Send && h.type != FrameType::Post && h.type != FrameType::Reply)
        return HeaderCheck::BadType;
    if ((h.flags & ~kFlagCopyData) != 0) return HeaderCheck::BadFlags;
    if (h.cbData > maxPayload) return HeaderCheck::TooLarge;
    // Only copy-data requests carry bytes.
    if (h.cbData != 0 && (h.type == FrameType::Reply || !(h.flags & kFlagCopyData)))
        return HeaderCheck::BadFlags;
    return HeaderCheck::Ok;
}

}  // namespace Lumoba::Platform::Bus
