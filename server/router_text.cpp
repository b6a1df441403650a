/*
 * Checks and decodes the Base64 and UTF-8 text that a router query carries. Before Poco's decoder
 * runs, the Base64 input has its line breaks removed and is checked by hand for length, alphabet
 * and padding position, so the decoder only sees strictly formed input. UTF-8 is checked by
 * walking its code points.
 */
#include "server/router_text.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Exception.h>
#include <Poco/TextIterator.h>
#include <Poco/UTF8Encoding.h>

#include <sstream>

namespace Lumoba::Server {

namespace {

bool IsBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::optional<std::string> DecodeRouterBase64(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (c == '\r' || c == '\n') continue;
        compact += c;
    }
    // With line breaks removed, the length must be a multiple of four; for example "QQ==" (4
    // characters) passes and "QQ=" (3) is refused.
    if (compact.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (c == '=') {
            // Padding only as the last one or two characters.
            if (i + 2 < compact.size()) return std::nullopt;
            ++padding;
        } else if (!IsBase64Letter(c) || padding > 0) {
            return std::nullopt;
        }
    }
    try {
        std::istringstream input(compact);
        Poco::Base64Decoder decoder(input);
        std::string out;
        out.reserve(compact.size() / 4 * 3);
        char buffer[1024];
        // The loop also runs on a short final read: read() then fails, but gcount() still reports
        // the bytes it delivered.
        while (decoder.read(buffer, sizeof buffer) || decoder.gcount() > 0) {
            out.append(buffer, static_cast<std::size_t>(decoder.gcount()));
        }
        return out;
    } catch (const Poco::Exception&) {
        return std::nullopt;
    }
}

bool IsValidUtf8(std::string_view text) {
    Poco::UTF8Encoding encoding;
    const std::string copy(text);
    Poco::TextIterator it(copy, encoding);
    const Poco::TextIterator end(copy);
    for (; it != end; ++it) {
        const int c = *it;
        if (c < 0 || (c >= 0xD800 && c <= 0xDFFF)) return false;
    }
    return true;
}

}  // namespace Lumoba::Server
