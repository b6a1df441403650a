/*
 * Signs and verifies whole files with Ed25519 through OpenSSL's one-shot EVP_DigestSign and
 * EVP_DigestVerify. These calls need the full message, so MappedFile maps the file read-only for
 * the duration of each call. A SigningKey shares one OpenSSL key object through a shared_ptr, so
 * its copies use the same key. The Base64 helpers turn raw signatures and keys into text and
 * refuse any text that is not the exact encoding of the expected length.
 */
#include "platform/file_signature.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lumoba::Platform {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// A file's bytes, mapped read-only for the life of the object.
class MappedFile {
  public:
    // ok_ stays false on an open or stat failure, on a file that is not regular, or on a size
    // above kMaxSignedFileBytes; a descriptor that was opened is still closed by the destructor.
    explicit MappedFile(const std::filesystem::path& file) {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) > kMaxSignedFileBytes) {
            return;
        }
        size_ = static_cast<std::size_t>(st.st_size);
        // mmap refuses a zero length, so an empty file is accepted without a mapping.
        if (size_ == 0) {
            ok_ = true;
            return;
        }
        void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (at == MAP_FAILED) return;
        data_ = static_cast<const unsigned char*>(at);
        ok_ = true;
    }
    ~MappedFile() {
        if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
        if (fd_ >= 0) ::close(fd_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return ok_; }
    const unsigned char* data() const {
        // An empty file still hands OpenSSL a valid pointer, with size 0.
        static const unsigned char kNothing = 0;
        return data_ ? data_ : &kNothing;
    }
    std::size_t size() const { return size_; }

  private:
    int fd_ = -1;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
};

}  // namespace

struct SigningKey::Key {
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey;
};

SignatureCheck VerifyFileSignature(const std::filesystem::path& file, std::string_view signature,
                                   std::string_view publicKey) {
    // The order decides the verdict. An absent signature is Missing before the key is looked at. A
    // key of the wrong length is Unreadable. A signature of the wrong length is Invalid without
    // the file being read.
    if (signature.empty()) return SignatureCheck::Missing;
    if (publicKey.size() != kPublicKeyBytes) return SignatureCheck::Unreadable;
    if (signature.size() != kSignatureBytes) return SignatureCheck::Invalid;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
        publicKey.size()));
    if (!key) return SignatureCheck::Unreadable;
    const MappedFile bytes(file);
    if (!bytes.ok()) return SignatureCheck::Unreadable;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 hashes the message itself.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return SignatureCheck::Unreadable;
    const int verdict =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), bytes.data(), bytes.size());
    // Any result other than 1, including an OpenSSL error, counts as Invalid.
    return verdict == 1 ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

std::optional<SigningKey> SigningKey::Load(const std::filesystem::path& pem, std::string& error) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(pem.c_str(), "r"));
    if (!bio) {
        error = "cannot read the signing key " + pem.string();
        return std::nullopt;
    }
    auto key = std::make_shared<Key>();
    key->pkey.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // A readable PEM that holds another key type is refused with the same message as one that
    // cannot be parsed.
    if (!key->pkey || EVP_PKEY_get_id(key->pkey.get()) != EVP_PKEY_ED25519) {
        error = "not an Ed25519 private key: " + pem.string();
        return std::nullopt;
    }
    return SigningKey(std::move(key));
}

SigningKey SigningKey::Generate() {
    auto key = std::make_shared<Key>();
    // If key generation fails, pkey is null; SignFile, PublicKey and PrivatePem then report
    // failure instead of using it.
    key->pkey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    return SigningKey(std::move(key));
}

std::optional<std::string> SigningKey::SignFile(const std::filesystem::path& file,
                                                std::string& error) const {
    const MappedFile bytes(file);
    if (!bytes.ok()) {
        error = "cannot read " + file.string() + " to sign it";
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::string signature(kSignatureBytes, '\0');
    std::size_t length = signature.size();
    // length starts at 64 as the buffer's capacity and must come back as exactly 64.
    if (!key_ || !key_->pkey || !ctx ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_->pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       bytes.data(), bytes.size()) != 1 ||
        length != kSignatureBytes) {
        error = "cannot sign " + file.string();
        return std::nullopt;
    }
    return signature;
}

std::string SigningKey::PublicKey() const {
    std::string raw(kPublicKeyBytes, '\0');
    std::size_t length = raw.size();
    if (!key_ || !key_->pkey ||
        EVP_PKEY_get_raw_public_key(key_->pkey.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &length) != 1 ||
        length != kPublicKeyBytes) {
        // Empty on any failure, which never passes the 32-byte length check in
        // VerifyFileSignature.
        return {};
    }
    return raw;
}

std::string SigningKey::PrivatePem() const {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!key_ || !key_->pkey || !bio ||
        PEM_write_bio_PrivateKey(bio.get(), key_->pkey.get(), nullptr, nullptr, 0, nullptr,
                                 nullptr) != 1) {
        return {};
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The memory BIO owns the text, so the text is copied before the BIO is freed.
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string EncodeBase64Text(std::string_view bytes) {
    // The buffer holds four characters per started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes: 32 bytes give 44 characters in a 45-byte buffer.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

std::optional<std::string> DecodeBase64Text(std::string_view text, std::size_t bytes) {
    // Only the length that `bytes` bytes encode to is accepted: 88 characters for a 64-byte
    // signature.
    if (text.size() != (bytes + 2) / 3 * 4) return std::nullopt;
    std::string raw(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    // EVP_DecodeBlock counts padding as zero bytes, so 88 characters decode to 66 bytes, which are
    // cut back to 64 below.
    if (n < 0 || static_cast<std::size_t>(n) != raw.size()) return std::nullopt;
    raw.resize(bytes);
    // The exact encoding only: the same text back, so no stray bits or padding.
    if (EncodeBase64Text(raw) != text) return std::nullopt;
    return raw;
}

}  // namespace Lumoba::Platform
