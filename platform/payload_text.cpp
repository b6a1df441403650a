#include "platform/payload_text.h"

#include <glib.h>

namespace Lumoba::Platform {

namespace {

// The longest prefix of valid UTF-8 `text` that fits in `maxBytes` without ending
// inside a character.
std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string PayloadText(std::string_view payload, std::size_t maxBytes) {
    payload = payload.substr(0, payload.find('\0'));
    // Only the start can be kept. Mending never makes a byte land earlier, so what a
    // character cut at the end of this start turns into lies beyond the bound.
    if (payload.size() > maxBytes) payload = payload.substr(0, maxBytes + 4);
    g_autofree gchar* valid =
        g_utf8_make_valid(payload.data(), static_cast<gssize>(payload.size()));
    // Each invalid byte grew into a three-byte U+FFFD; the bound holds all the same.
    return std::string(CutAtCharBoundary(valid, maxBytes));
}

}  // namespace Lumoba::Platform
