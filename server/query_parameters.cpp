/*
 * Splits a raw query at "&" and each piece at its first "=", then percent-decodes both halves into
 * an ordered list of name/value pairs. Any bad piece makes Parse return nullopt rather than a
 * partial result. First and SigningMap then read the stored list without changing it.
 */
#include "server/query_parameters.h"

namespace Lumoba::Server {

namespace {

// Value of one hex digit in either case, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Example: "a%2Bb+c" decodes to "a+b c", since "+" becomes a space and "%2B" the byte 0x2B.
std::optional<std::string> DecodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // The escape needs two characters after the "%"; "%4" at the end of the text fails.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<QueryParameters> QueryParameters::Parse(std::string_view rawQuery) {
    if (rawQuery.size() > kMaxQueryBytes) return std::nullopt;
    QueryParameters result;
    std::size_t start = 0;
    while (start <= rawQuery.size()) {
        std::size_t end = rawQuery.find('&', start);
        if (end == std::string_view::npos) end = rawQuery.size();
        const std::string_view piece = rawQuery.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        const std::size_t equals = piece.find('=');
        // "=1" has no name and "flag" has no "="; both reject the query, while "a=" gives an empty
        // value.
        if (equals == std::string_view::npos || equals == 0) return std::nullopt;
        auto name = DecodeComponent(piece.substr(0, equals));
        auto value = DecodeComponent(piece.substr(equals + 1));
        if (!name || !value || name->empty()) return std::nullopt;
        // The 257th parameter rejects the query instead of being dropped.
        if (result.m_entries.size() == kMaxParameters) return std::nullopt;
        result.m_entries.emplace_back(std::move(*name), std::move(*value));
    }
    return result;
}

const std::string* QueryParameters::First(std::string_view name) const {
    for (const auto& [key, value] : m_entries) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::map<std::string, std::string> QueryParameters::SigningMap() const {
    std::map<std::string, std::string> signing;
    for (const auto& [key, value] : m_entries) signing.emplace(key, value);  // keeps the first
    return signing;
}

}  // namespace Lumoba::Server
