/*
 * Turns attribute text into ints, bools, rects, sizes and ARGB colours. ParseInt reads each
 * comma-separated field of the rect and size parsers, and every parser signals bad input with
 * nullopt instead of a default.
 */
#include "ui/attribute_value.h"

#include <cctype>
#include <charconv>

namespace Lumoba::UI {
namespace {

// Each char is cast to unsigned char before std::isspace, because a negative char value is
// undefined for it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Differing lengths never match; otherwise the bytes are compared after std::tolower.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<int> ParseInt(std::string_view text) {
    text = Trim(text);
    // std::from_chars takes a leading '-' but not '+', so the '+' is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed, so "1 2" fails. A lone "+" becomes empty and fails,
    // and out-of-range digits fail too.
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    text = Trim(text);
    if (EqualsNoCase(text, "true") || text == "1") return true;
    if (EqualsNoCase(text, "false") || text == "0") return false;
    return std::nullopt;
}

std::optional<Rect> ParseRect(std::string_view text) {
    int v[4] = {0, 0, 0, 0};
    int n = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const auto part = ParseInt(text.substr(0, comma));
        // A fifth field fails, and so does an empty field, as in "1,,2" or "1,2,".
        if (!part || n == 4) return std::nullopt;
        v[n++] = *part;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return Rect{v[0], v[1], v[2], v[3]};
}

std::optional<Size> ParseSize(std::string_view text) {
    // Only the first comma splits the text, so "1,2,3" fails because "2,3" is not an int.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto cx = ParseInt(text.substr(0, comma));
    const auto cy = ParseInt(text.substr(comma + 1));
    if (!cx || !cy) return std::nullopt;
    return Size{*cx, *cy};
}

std::optional<std::uint32_t> ParseColour(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    // An unsigned target makes from_chars reject a '-' sign.
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    // Six digits are opaque: "#336699" becomes 0xFF336699.
    if (text.size() == 6) value |= 0xFF000000u;
    return value;
}

}  // namespace Lumoba::UI
