#pragma once
// Protection of the stored user names and passwords: Triple DES (EDE, three keys
// taken from one 24-character key) on each 8-byte block independently, then
// standard Base64 without line breaks.
//
// Encrypting appends n bytes of value n (n = 8 - length % 8, so 1 to 8 bytes).
// Decrypting zeroes the trailing bytes of value 8 or less (at most 8 of them) and
// ends the text at the first zero byte, so a text that ends in bytes 1 to 8 or
// contains a zero byte does not survive a round trip.
//
// Both operations return their result through `out`, which is left untouched on
// any failure.
#include <cstddef>
#include <string>
#include <string_view>

namespace Lumoba::Utils {

class CredentialCipher {
  public:
    // The program's key; characters 1-8, 9-16 and 17-24 are the three DES keys.
    static constexpr std::string_view kCredentialKey = "A41bd9e3f7c2DE5B08a6193c";
    // A plain text must be shorter than this.
    static constexpr std::size_t kMaxPlainBytes = 0xFCF8;
    // A cipher text may be as long as the Base64 form of the longest plain text
    // (padded to 0xFCF8 bytes), so that everything Encrypt produces can be decrypted.
    static constexpr std::size_t kMaxCipherTextChars = (kMaxPlainBytes + 2) / 3 * 4;

    // False (out untouched) for an empty or too long text or a key that is not 24 bytes.
    static bool Encrypt(std::string_view key, std::string_view plain, std::string& out);
    // False (out untouched) for an empty or too long text, bad Base64 (wrong
    // padding, an incomplete last group), a decoded length that is not a non-zero
    // multiple of 8, or a bad key. Characters outside the Base64 alphabet are skipped.
    static bool Decrypt(std::string_view key, std::string_view text, std::string& out);

    // The same with kCredentialKey.
    static bool Encrypt(std::string_view plain, std::string& out) {
        return Encrypt(kCredentialKey, plain, out);
    }
    static bool Decrypt(std::string_view text, std::string& out) {
        return Decrypt(kCredentialKey, text, out);
    }
};

}  // namespace Lumoba::Utils
