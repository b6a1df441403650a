#pragma once
// Conversion of a reply body from its declared charset to UTF-8.
#include <string>
#include <string_view>

namespace Lumoba::Service {

// Decodes `bytes` from `charset` (any name iconv knows: "GBK", "ISO-8859-1", ...)
// to UTF-8. An empty or unknown charset, UTF-8 itself, or bytes that are not valid
// in the named charset leave the bytes as they are (taken as UTF-8).
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace Lumoba::Service
