#include "platform/payload_text.h"

#include <glib.h>

namespace Lumoba::Platform {

namespace {

// The longest prefix of `text` that fits in `maxBytes` without ending inside a UTF-8
// character: at most three continuation bytes (10xxxxxx) are stepped back over.
std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    for (int i = 0; i < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i)
        --end;
    return text.substr(0, end);
}

}  // namespace

std::string PayloadText(std::string_view payload, std::size_t maxBytes) {
    payload = CutAtCharBoundary(payload.substr(0, payload.find('\0')), maxBytes);
    g_autofree gchar* valid =
        g_utf8_make_valid(payload.data(), static_cast<gssize>(payload.size()));
    // Each invalid byte grew into a three-byte U+FFFD; the bound holds all the same.
    return std::string(CutAtCharBoundary(valid, maxBytes));
}

}  // namespace Lumoba::Platform
