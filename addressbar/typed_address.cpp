#include "addressbar/typed_address.h"

#include <Poco/URI.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace Lumoba::AddressBar {

namespace {

// The cast to unsigned char keeps non-ASCII bytes, negative as char, out of the undefined range of
// the <cctype> functions.
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }

std::string_view Trim(std::string_view s) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// "scheme://..." with a well-formed scheme, or one of the addresses without
// "//" that a browser opens as they are.
bool HasScheme(std::string_view s) {
    // These prefixes count as schemes in any letter case, such as "MAILTO:x".
    static constexpr std::array<std::string_view, 7> kOpaque = {
        "about:", "data:", "javascript:", "mailto:", "view-source:", "file:", "lumoba:"};
    for (std::string_view prefix : kOpaque)
        if (StartsWithNoCase(s, prefix)) return true;
    const std::size_t colon = s.find("://");
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(s.front())) return false;
    return std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return IsAlnum(c) || c == '+' || c == '-' || c == '.'; });
}

bool IsIpv4(std::string_view host) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, end - start);
        // At most three digits, so stoi cannot overflow. An empty part, as in "1..2.3" or a
        // trailing dot, fails.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    // Exactly four parts: "1.2.3" fails, and so does "1.2.3.4.5".
    return parts == 4;
}

// A dotted host name whose last label is a word of letters (a top-level
// domain), each label of letters, digits and hyphens, not starting or ending
// with a hyphen.
bool IsDottedHostName(std::string_view host) {
    if (host.find('.') == std::string_view::npos || host.size() > 253) return false;
    std::size_t start = 0;
    std::string_view last;
    while (start <= host.size()) {
        const std::size_t end = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        if (!std::all_of(label.begin(), label.end(), [](char c) { return IsAlnum(c) || c == '-'; }))
            return false;
        last = label;
        start = end + 1;
    }
    // The last label needs two or more letters: "example.com" passes, "a.b1" fails. All-digit
    // hosts are left to IsIpv4.
    return last.size() >= 2 && std::all_of(last.begin(), last.end(), IsAlpha);
}

bool IsPort(std::string_view port) {
    // At most five digits keeps stoi in range; "65536" and an empty port after "host:" fail.
    return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), IsDigit) &&
           std::stoi(std::string(port)) <= 65535;
}

// host[:port][/path][?query][#fragment] without a scheme and without spaces.
bool LooksLikeAddress(std::string_view s) {
    // Any whitespace makes the text a search.
    if (s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
            return std::isspace(static_cast<unsigned char>(c)) != 0;
        }))
        return false;
    // The host and port end at the first "/", "?" or "#".
    const std::string_view hostPort = s.substr(0, s.find_first_of("/?#"));
    std::string_view host = hostPort;
    // A bracketed host is not checked inside; after "]" only nothing or ":port" may follow.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view rest = host.substr(close + 1);
        return rest.empty() || (rest.front() == ':' && IsPort(rest.substr(1)));
    }
    // The split is at the first colon, so "a:b:c" has port "b:c" and fails.
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
        if (!IsPort(host.substr(colon + 1))) return false;
        host = host.substr(0, colon);
    }
    if (host.empty()) return false;
    // Only the exact word "localhost", in any case, passes without a dot.
    if (StartsWithNoCase(host, "localhost") && host.size() == 9) return true;
    // A bare word with a port ("myhost:8080") is meant as an address too.
    if (colon != std::string_view::npos &&
        std::all_of(host.begin(), host.end(), [](char c) { return IsAlnum(c) || c == '-'; }))
        return true;
    return IsIpv4(host) || IsDottedHostName(host);
}

}  // namespace

std::string SearchAddress(std::string_view keyword, std::string_view searchQuery) {
    std::string encoded;
    // Everything but the unreserved characters is escaped, so the keyword stays one
    // query value whatever it holds.
    Poco::URI::encode(std::string(keyword), "!#$&'()*+,/:;=?@[]%\"<>\\^`{|} ", encoded);
    return std::string(searchQuery) + encoded;
}

std::string ResolveTypedAddress(std::string_view typed, std::string_view searchQuery) {
    const std::string_view text = Trim(typed);
    if (text.empty()) return {};
    if (HasScheme(text)) return std::string(text);
    if (LooksLikeAddress(text)) return "http://" + std::string(text);
    return SearchAddress(text, searchQuery);
}

}  // namespace Lumoba::AddressBar
