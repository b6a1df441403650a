/*
 * Produces and checks PBKDF2-HMAC-SHA256 hashes stored as four "$"-separated fields. Hash draws a
 * fresh random salt, derives 32 bytes with the current iteration count and hex-encodes both.
 * Verify parses the fields back, recomputes with the stored count and salt, and compares the
 * result in constant time.
 */
#include "server/password_hasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <vector>

#include "server/secure_random.h"

namespace Lumoba::Server {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Upper bound on the iteration count Verify accepts from stored text, which caps the work one
// check can cost.
constexpr int kMaxIterations = 10'000'000;

// Lowercase, two characters per byte, high nibble first: 0xA7 becomes "a7".
std::string ToHex(const unsigned char* data, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 0x0F];
    }
    return out;
}

// Accepts either case; an odd length or any non-hex pair such as "0g" fails the whole text.
std::optional<std::vector<unsigned char>> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<unsigned char> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned value = 0;
        const char* first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        if (error != std::errc() || end != first + 2) return std::nullopt;
        out[i] = static_cast<unsigned char>(value);
    }
    return out;
}

bool Derive(std::string_view password, const unsigned char* salt, std::size_t saltSize,
            int iterations, unsigned char* out, std::size_t outSize) {
    // PKCS5_PBKDF2_HMAC returns 1 on success; any other result is reported as false.
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(saltSize), iterations, EVP_sha256(),
                             static_cast<int>(outSize), out) == 1;
}

}  // namespace

std::optional<std::string> PasswordHasher::Hash(std::string_view password) {
    // Each call gets its own salt, so hashing one password twice gives two different texts, both
    // of which verify.
    std::array<unsigned char, kSaltBytes> salt{};
    if (!FillRandomBytes(salt.data(), salt.size())) return std::nullopt;
    std::array<unsigned char, kHashBytes> hash{};
    if (!Derive(password, salt.data(), salt.size(), kIterations, hash.data(), hash.size())) {
        return std::nullopt;
    }
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
           ToHex(salt.data(), salt.size()) + "$" + ToHex(hash.data(), hash.size());
}

bool PasswordHasher::Verify(std::string_view password, std::string_view stored) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Splits off at most four fields; "a$b$c" yields three and is rejected below.
    while (parts.size() < 4) {
        const std::size_t end = stored.find('$', start);
        parts.push_back(stored.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    int iterations = 0;
    const auto [end, error] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1 ||
        iterations > kMaxIterations) {
        return false;
    }
    const auto salt = FromHex(parts[2]);
    const auto expected = FromHex(parts[3]);
    // The salt may be any non-empty length, so hashes stored with a different salt size still
    // verify; the hash must be exactly 32 bytes, that is 64 hex characters.
    if (!salt || !expected || salt->empty() || expected->size() != kHashBytes) return false;
    std::array<unsigned char, kHashBytes> actual{};
    if (!Derive(password, salt->data(), salt->size(), iterations, actual.data(), actual.size())) {
        return false;
    }
    return CRYPTO_memcmp(actual.data(), expected->data(), kHashBytes) == 0;
}

}  // namespace Lumoba::Server
