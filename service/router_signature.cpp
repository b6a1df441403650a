/*
 * Provides the signing helpers for router requests: an appKey-to-secret lookup, a Base64 encoder
 * that adds the router's line breaks, a URL encoder for query values, and the SHA-1 signature. A
 * caller looks up the secret for its appKey with SecretForAppKey and passes it, together with the
 * signing parameters, to ComputeRouterSignature. The two encoders prepare values for the request
 * text.
 */
#include "service/router_signature.h"

#include <Poco/Base64Encoder.h>
#include <Poco/DigestEngine.h>
#include <Poco/SHA1Engine.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

namespace Lumoba::Service {

namespace {

struct AppSecret {
    std::string_view appKey;
    std::string_view secret;
};

// Each appKey has one secret, and SecretForAppKey returns the entry whose key matches exactly.
constexpr std::array<AppSecret, 3> kAppSecrets{{
    {"00001", "Qm7TwX2pLk9VbN4cRz8HsD1f"},
    {"00002", "Hv3GyP8nKq2WxM6tLs9BdC5r"},
    {"00003", "Tz6FpR1mJw8NcV3kXh7QsB2y"},
}};

constexpr std::size_t kBase64LineLength = 76;

bool StaysUnescaped(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

}  // namespace

std::optional<std::string_view> SecretForAppKey(std::string_view appKey) {
    for (const AppSecret& entry : kAppSecrets) {
        if (entry.appKey == appKey) return entry.secret;
    }
    return std::nullopt;
}

std::string EncodeRouterBase64(std::string_view bytes) {
    // POCO writes the plain encoding; the line breaks are added here because the
    // router wants one after every full line, including a full last line.
    std::ostringstream plain;
    {
        Poco::Base64Encoder encoder(plain);
        // A line length of 0 turns off POCO's own line breaking, so only the loop below decides
        // where "\r\n" goes.
        encoder.rdbuf()->setLineLength(0);
        encoder.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        encoder.close();
    }
    const std::string text = plain.str();
    std::string out;
    out.reserve(text.size() + (text.size() / kBase64LineLength + 1) * 2);
    for (std::size_t pos = 0; pos < text.size(); pos += kBase64LineLength) {
        const std::size_t length = std::min(kBase64LineLength, text.size() - pos);
        out.append(text, pos, length);
        // Only a full 76-character line gets a break. 57 input bytes give 76 characters plus
        // "\r\n"; 58 bytes give 80 characters, written as 76, "\r\n" and a final 4 with no break.
        if (length == kBase64LineLength) out += "\r\n";
    }
    return out;
}

std::string UrlEncodeQueryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (StaysUnescaped(c)) {
            out += ch;
        } else if (c == ' ') {
            // Example: "a b/" becomes "a+b%2F".
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string ComputeRouterSignature(const std::map<std::string, std::string>& signing,
                                   const std::set<std::string>& excluded, std::string_view secret) {
    // std::map<std::string, ...> orders its keys byte-wise (char_traits compare),
    // which is the order the signature needs.
    Poco::SHA1Engine engine;
    // The secret is hashed before and after the parameters. With signing {appKey: k, v: 1} and
    // nothing excluded, the hashed input is secret + "appKey" + k + "v" + "1" + secret.
    engine.update(secret.data(), static_cast<unsigned>(secret.size()));
    for (const auto& [name, value] : signing) {
        if (excluded.count(name) != 0) continue;
        engine.update(name);
        engine.update(value);
    }
    engine.update(secret.data(), static_cast<unsigned>(secret.size()));
    std::string hex = Poco::DigestEngine::digestToHex(engine.digest());
    for (char& c : hex) {
        // digestToHex writes lower-case digits, so they are raised here to the upper-case form the
        // signature uses.
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return hex;
}

}  // namespace Lumoba::Service
