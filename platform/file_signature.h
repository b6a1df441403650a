#pragma once
// Detached Ed25519 signatures over whole files (OpenSSL). A signature is the 64 raw
// bytes Ed25519 gives; a public key is its 32 raw bytes; a signing key is a PEM
// private key file (as "openssl genpkey -algorithm ed25519" writes it). Ed25519
// signs the message itself rather than a digest of it, so the file is mapped into
// memory whole; files larger than kMaxSignedFileBytes are refused.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Platform {

inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::uint64_t kMaxSignedFileBytes = std::uint64_t{4} << 30;

enum class SignatureCheck {
    Valid,
    Missing,     // no signature at all
    Invalid,     // not made over these bytes with this key (or not a signature)
    Unreadable,  // the file or the key cannot be used
};

// Whether `signature` was made over every byte of `file` with the private half of
// `publicKey`.
SignatureCheck VerifyFileSignature(const std::filesystem::path& file, std::string_view signature,
                                   std::string_view publicKey);

class SigningKey {
  public:
    // The key of a PEM file; nothing with `error` set when it is not an Ed25519
    // private key.
    static std::optional<SigningKey> Load(const std::filesystem::path& pem, std::string& error);
    // A new random key (for tests and for making a publisher's key).
    static SigningKey Generate();

    // The signature over every byte of `file`; nothing with `error` set.
    std::optional<std::string> SignFile(const std::filesystem::path& file,
                                        std::string& error) const;
    std::string PublicKey() const;  // raw 32 bytes
    std::string PrivatePem() const;

  private:
    struct Key;
    explicit SigningKey(std::shared_ptr<Key> key) : key_(std::move(key)) {}
    std::shared_ptr<Key> key_;
};

// Standard Base64 of `bytes`, and back: nothing unless `text` is the exact
// encoding of `bytes` bytes.
std::string EncodeBase64Text(std::string_view bytes);
std::optional<std::string> DecodeBase64Text(std::string_view text, std::size_t bytes);

}  // namespace Lumoba::Platform
