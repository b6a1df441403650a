#include "programs/chorus/chat_text.h"

#include <X11/keysym.h>
#include <glib.h>

#include <cmath>

namespace Lumoba::Chorus {

int ClampInterval(double seconds) {
    if (std::isnan(seconds) || seconds < kMinIntervalSeconds) return kMinIntervalSeconds;
    if (seconds > kMaxIntervalSeconds) return kMaxIntervalSeconds;
    return static_cast<int>(std::lround(seconds));
}

unsigned long KeysymFor(char32_t codePoint) {
    if (codePoint == U'\n' || codePoint == U'\r') return XK_Return;
    if (codePoint == U'\t') return XK_Tab;
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    if (codePoint > 0x10FFFF) return 0;
    // Keysyms 0x20..0x7E and 0xA0..0xFF are the Latin-1 characters themselves.
    if (codePoint < 0x100) return codePoint;
    return 0x01000000UL | codePoint;
}

std::vector<unsigned long> KeysymsForLine(std::string_view utf8Text) {
    std::vector<unsigned long> keys;
    const gchar* end = nullptr;
    g_utf8_validate(utf8Text.data(), static_cast<gssize>(utf8Text.size()), &end);
    for (const gchar* p = utf8Text.data(); p < end; p = g_utf8_next_char(p))
        if (const unsigned long key = KeysymFor(g_utf8_get_char(p))) keys.push_back(key);
    keys.push_back(XK_Return);
    return keys;
}

}  // namespace Lumoba::Chorus
