// The byte stream another process sends over the message bus: frames, and the
// copy-data payload texts in them.
#include <span>

#include "fuzz/support/fuzz_support.h"
#include "platform/bus_frame.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/payload_text.h"

using namespace Lumoba;
using namespace Lumoba::Platform;

namespace {

// Checks one payload's text whole and cut to bound bytes: both stay UTF-8 with no NUL, and the cut
// is a prefix of the whole.
void CheckPayload(std::string_view raw, std::size_t bound) {
    const std::string text = PayloadText(raw);
    Fuzz::Require(Fuzz::IsUtf8(text), "a payload's text is UTF-8");
    Fuzz::Require(text.find('\0') == std::string::npos, "a payload's text ends before a NUL");
    const std::string cut = PayloadText(raw, bound);
    Fuzz::Require(cut.size() <= bound && Fuzz::IsUtf8(cut),
                  "a bounded payload text is UTF-8 within its bound");
    Fuzz::Require(text.compare(0, cut.size(), cut) == 0,
                  "a bounded text is the start of the whole text");
    // Only payloads that parse as JSON are compacted; the result is not checked, the call just has
    // to complete.
    if (auto json = ParseJson(text)) CompactJson(*json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = Fuzz::AsText(data, size);
    // The bound of the shown texts, from the first byte.
    const std::size_t bound = Fuzz::TakeChoice(input, 64);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(input.data()),
                                              input.size());
    // Left Ok unless a header is refused; a refusal ends this run before the remainder check.
    Bus::HeaderCheck refused = Bus::HeaderCheck::Ok;
    std::size_t delivered = 0;
    const std::size_t used = Bus::TakeRequestFrames(
        bytes, kMaxPayloadBytes,
        [&](const Bus::FrameHeader& h, std::span<const std::uint8_t> payload) {
            Fuzz::Require(h.type == Bus::FrameType::Send || h.type == Bus::FrameType::Post,
                          "only request frames are handed over");
            Fuzz::Require(payload.size() == h.cbData, "a payload is as long as its header says");
            // Each handed-over frame accounts for its header plus its payload, so the sum must
            // equal the bytes the parser reports as taken.
            delivered += sizeof h + payload.size();
            CheckPayload({reinterpret_cast<const char*>(payload.data()), payload.size()}, bound);
        },
        refused);
    Fuzz::Require(used == delivered && used <= bytes.size(), "the bytes taken are the frames'");
    if (refused != Bus::HeaderCheck::Ok) return 0;
    // What is left is part of one frame: more bytes must arrive before it is handed over.
    Bus::HeaderCheck again = Bus::HeaderCheck::Ok;
    // Feeding the untaken tail alone must hand over nothing and refuse nothing, proving the first
    // pass stopped only at an incomplete frame.
    const std::size_t more = Bus::TakeRequestFrames(
        bytes.subspan(used), kMaxPayloadBytes,
        [](const Bus::FrameHeader&, std::span<const std::uint8_t>) {
            Fuzz::Require(false, "every complete frame is handed over at once");
        },
        again);
    Fuzz::Require(more == 0 && again == Bus::HeaderCheck::Ok, "the rest is an incomplete frame");
    return 0;
}
