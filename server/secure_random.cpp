/*
 * Draws bytes from OpenSSL's RAND_bytes and shapes them into user ids and hex tokens; when the
 * random source fails, the result is false or std::nullopt.
 */
#include "server/secure_random.h"

#include <openssl/rand.h>

#include <array>
#include <climits>

namespace Lumoba::Server {

bool FillRandomBytes(unsigned char* out, std::size_t size) {
    // RAND_bytes takes an int length, so a request larger than INT_MAX is refused rather than
    // shortened.
    return size <= INT_MAX && RAND_bytes(out, static_cast<int>(size)) == 1;
}

std::optional<std::int64_t> RandomUserId() {
    constexpr std::uint64_t kMask = (std::uint64_t{1} << 53) - 1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::array<unsigned char, 8> bytes{};
        if (!FillRandomBytes(bytes.data(), bytes.size())) return std::nullopt;
        std::uint64_t value = 0;
        for (const unsigned char b : bytes) value = (value << 8) | b;
        // The top 11 bits are masked off, leaving 53 bits; a zero is redrawn, at most eight times
        // in all.
        value &= kMask;
        if (value != 0) return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

std::optional<std::string> RandomToken() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::array<unsigned char, 16> bytes{};
    if (!FillRandomBytes(bytes.data(), bytes.size())) return std::nullopt;
    std::string token;
    for (const unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 0x0F];
    }
    return token;
}

}  // namespace Lumoba::Server
