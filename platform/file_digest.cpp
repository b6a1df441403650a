/*
 * Computes MD5 through OpenSSL's EVP interface and renders it as lower-case hex. FileMd5Hex
 * streams a file through ReadFull into an Md5 object in 64 KiB chunks; Md5Hex hashes bytes already
 * in memory.
 */
#include "platform/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace Lumoba::Platform {

namespace {

// Whole 1024-byte blocks per read; only the last read of the file may be shorter.
constexpr std::size_t kReadBytes = 64 * 1024;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Any failing OpenSSL step clears ok_, and it stays cleared, so HexDigest reports nothing rather
// than a digest of partial input.
class Md5 {
  public:
    Md5() : ctx_(EVP_MD_CTX_new()) {
        ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) == 1;
    }
    void Update(const void* data, std::size_t size) {
        ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), data, size) == 1;
    }
    std::optional<std::string> HexDigest() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) return std::nullopt;
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            // The high nibble comes first: the byte 0x3c becomes "3c".
            text += kDigits[digest[i] >> 4];
            text += kDigits[digest[i] & 0x0F];
        }
        return text;
    }

  private:
    DigestContext ctx_;
    bool ok_ = false;
};

// Reads until `buffer` is full or the file ends; -1 on a read error.
ssize_t ReadFull(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file ends the loop, so the returned count may be less than size.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

std::optional<std::string> FileMd5Hex(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Md5 md5;
    auto buffer = std::make_unique<unsigned char[]>(kReadBytes);
    bool failed = false;
    while (true) {
        const ssize_t n = ReadFull(fd, buffer.get(), kReadBytes);
        if (n < 0) {
            failed = true;
            break;
        }
        md5.Update(buffer.get(), static_cast<std::size_t>(n));
        // A short read marks the end. A file whose size is an exact multiple of 64 KiB takes one
        // more read, which returns 0 and hashes nothing. An empty file yields the digest of no
        // bytes.
        if (static_cast<std::size_t>(n) < kReadBytes) break;  // the end of the file
    }
    ::close(fd);
    if (failed) return std::nullopt;
    return md5.HexDigest();
}

std::string Md5Hex(std::string_view bytes) {
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    // An OpenSSL failure gives an empty string instead of a digest.
    return md5.HexDigest().value_or("");
}

bool PackageDigestMatches(const std::filesystem::path& file, std::string_view expected) {
    const auto actual = FileMd5Hex(file);
    // An empty expected digest never matches.
    return actual && !expected.empty() && *actual == expected;
}

}  // namespace Lumoba::Platform
