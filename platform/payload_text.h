#pragma once
// The text a peer sends in a copy-data payload. Senders may or may not end it with a
// NUL and the bytes come from another process, so they are cut and mended before
// anything shows or parses them.
#include <cstddef>
#include <string>
#include <string_view>

namespace Lumoba::Platform {

// The payload up to its first NUL, as valid UTF-8 (each invalid sequence becomes
// U+FFFD), never longer than `maxBytes` and never ending inside a character. Without
// a bound the text is as long as the payload, which the bus already limits.
std::string PayloadText(std::string_view payload, std::size_t maxBytes = std::string_view::npos);

}  // namespace Lumoba::Platform
