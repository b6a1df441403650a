#pragma once
// JSON text in and out. Every JSON text the program reads (a peer's payload, a page's
// request, a server reply, a file) goes through ParseJson, so all of it meets the
// same limits and a parse error never escapes as an exception.
#include <json/value.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Platform {

// Longest JSON text read (bytes): the largest is a data file or a server reply.
inline constexpr std::size_t kMaxJsonBytes = 4u << 20;
// Deepest nesting of arrays and objects read; deeper text is refused instead of
// recursing without bound.
inline constexpr unsigned kMaxJsonDepth = 64;

struct JsonLimits {
    std::size_t maxBytes = kMaxJsonBytes;
    unsigned maxDepth = kMaxJsonDepth;
};

// std::nullopt for text that is not one complete JSON value within the limits
// (comments are allowed; anything after the value is not). `error`, when given,
// says why.
std::optional<Json::Value> ParseJson(std::string_view text, const JsonLimits& limits = {},
                                     std::string* error = nullptr);
// One line, no spaces, UTF-8 left as it is.
std::string CompactJson(const Json::Value& value);

}  // namespace Lumoba::Platform
