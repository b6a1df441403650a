#pragma once
// Checks and decoding of the text values a router query carries.
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Server {

// Decodes a router Base64 value: the standard alphabet with "=" padding, line breaks
// ("\r\n" after every 76 characters, as clients send them) ignored. Anything else
// (a stray character, a wrong length, padding in the middle) gives std::nullopt.
std::optional<std::string> DecodeRouterBase64(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

}  // namespace Lumoba::Server
