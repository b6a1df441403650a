/*
 * Protects credential text with an 8-byte-block cipher. Encrypt pads the text to whole blocks,
 * runs Triple DES through OpenSSL's EVP interface and Base64-encodes the result. Decrypt checks
 * and decodes the Base64, decrypts, then removes the padding. The helpers share no state, so every
 * call stands alone.
 */
#include "stores/credential_cipher.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace Lumoba::Utils {

namespace {

// DES block size in bytes, used for the padding arithmetic and as slack in RunTripleDes's output
// buffer.
constexpr std::size_t kBlock = 8;
// Encrypt and Decrypt refuse any other key length, so EVP_CipherInit_ex always reads exactly 24
// key bytes.
constexpr std::size_t kKeyBytes = 24;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Runs Triple DES EDE in ECB mode (each block on its own) over whole blocks.
std::optional<std::string> RunTripleDes(std::string_view key, std::string_view input,
                                        bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    // OpenSSL padding is off, so it neither adds nor strips a block; input that is not a whole
    // number of blocks makes the final step fail.
    if (EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr, keyBytes, nullptr,
                          encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        return std::nullopt;
    }
    // Leaves one block of room beyond the input, the most that Update plus Final may write
    // together.
    std::string output(input.size() + kBlock, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (EVP_CipherUpdate(ctx.get(), out, &written,
                         reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    output.resize(static_cast<std::size_t>(written + finalWritten));
    // With padding off and whole-block input, the output is exactly as long as the input; any
    // other length counts as failure.
    if (output.size() != input.size()) return std::nullopt;
    return output;
}

// Gives a standard Base64 character's 6-bit value, and -1 for anything else, including '='.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard Base64 with the stored format's tolerance: characters outside the
// alphabet are skipped, "=" is padding. Refuses an incomplete last group, padding
// anywhere but at the end of the last group, and data after the padding.
std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string symbols;
    symbols.reserve(text.size());
    for (unsigned char c : text) {
        if (Base64Value(c) >= 0 || c == '=') symbols.push_back(static_cast<char>(c));
    }
    // Only kept symbols are counted: "QUJD" passes, while "QUJ" or an input made only of skipped
    // characters is refused.
    if (symbols.empty() || symbols.size() % 4 != 0) return std::nullopt;
    // "QQ==" gives padding 2 and is accepted; "Q===" gives 3 and is refused; in "QQ=A" a symbol
    // follows the padding, so it is refused.
    const std::size_t firstPad = symbols.find('=');
    std::size_t padding = 0;
    if (firstPad != std::string::npos) {
        padding = symbols.size() - firstPad;
        if (padding > 2) return std::nullopt;
        if (symbols.find_first_not_of('=', firstPad) != std::string::npos) return std::nullopt;
    }
    // EVP_DecodeBlock writes 3 bytes per group even where the group is padded, so the full length
    // is expected here and the padding bytes are cut next: "QQ==" decodes to 3 bytes, then 1.
    std::string decoded(symbols.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                  reinterpret_cast<const unsigned char*>(symbols.data()),
                                  static_cast<int>(symbols.size()));
    if (n < 0 || static_cast<std::size_t>(n) != decoded.size()) return std::nullopt;
    decoded.resize(decoded.size() - padding);
    return decoded;
}

std::string EncodeBase64(std::string_view bytes) {
    // Four characters per started 3-byte group, plus one for the NUL that EVP_EncodeBlock writes.
    // For 16 bytes: 24 + 1 = 25, n = 24, and the resize drops the NUL.
    std::string encoded((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    encoded.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return encoded;
}

}  // namespace

bool CredentialCipher::Encrypt(std::string_view key, std::string_view plain, std::string& out) {
    if (key.size() != kKeyBytes || plain.empty() || plain.size() >= kMaxPlainBytes) return false;
    // Always 1 to 8 bytes: a 5-byte text gets three bytes of value 3, while an 8-byte text gets a
    // whole extra block of value 8.
    const std::size_t padding = kBlock - plain.size() % kBlock;
    std::string padded(plain);
    padded.append(padding, static_cast<char>(padding));
    auto encrypted = RunTripleDes(key, padded, true);
    if (!encrypted) return false;
    out = EncodeBase64(*encrypted);
    return true;
}

bool CredentialCipher::Decrypt(std::string_view key, std::string_view text, std::string& out) {
    if (key.size() != kKeyBytes || text.empty() || text.size() > kMaxCipherTextChars) {
        return false;
    }
    auto decoded = DecodeBase64(text);
    // Needs at least one block here, so the padding loop below can always step back 8 bytes.
    if (!decoded || decoded->empty() || decoded->size() % kBlock != 0) return false;
    auto plain = RunTripleDes(key, *decoded, false);
    if (!plain) return false;
    // Undo the padding the way the stored format defines it: zero the trailing
    // bytes of value 8 or less (at most one block), then cut at the first zero.
    for (std::size_t i = 0; i < kBlock; ++i) {
        // Walks backwards from the last byte. For "...ab" followed by 3,3,3, three bytes are
        // zeroed and 'b' stops the loop. Zero bytes are also at most 8, so they are zeroed too.
        char& c = (*plain)[plain->size() - 1 - i];
        if (static_cast<unsigned char>(c) > kBlock) break;
        c = '\0';
    }
    // Reading through c_str ends the result at the first zero byte, whether it came from padding
    // or from the text.
    out.assign(plain->c_str());
    return true;
}

}  // namespace Lumoba::Utils
