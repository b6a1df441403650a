/*
 * Converts bytes to UTF-8 with iconv through a small wrapper that closes the converter on every
 * return path; any failure hands the input back unchanged.
 */
#include "service/charset_decoder.h"

#include <Poco/String.h>
#include <iconv.h>

#include <cerrno>
#include <string>

namespace Lumoba::Service {

namespace {

bool IsUtf8Name(std::string_view charset) {
    const std::string lower = Poco::toLower(std::string(charset));
    return lower.starts_with("utf-8") || lower == "utf8";
}

class IconvHandle {
  public:
    explicit IconvHandle(const std::string& from) : cd_(iconv_open("UTF-8", from.c_str())) {}
    ~IconvHandle() {
        if (valid()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open reports failure as (iconv_t)-1, and the destructor closes only a valid handle.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

  private:
    iconv_t cd_;
};

}  // namespace

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
    if (charset.empty() || IsUtf8Name(charset) || bytes.empty()) return std::string(bytes);
    IconvHandle converter{std::string(charset)};
    if (!converter.valid()) return std::string(bytes);

    std::string out;
    // The buffer starts at twice the input plus 16 bytes, for example 36 bytes for 10 input bytes.
    out.resize(bytes.size() * 2 + 16);
    // iconv takes a non-const pointer but only advances it past the input it has consumed.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t produced = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + produced;
        std::size_t outLeft = out.size() - produced;
        const std::size_t rc = iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
        // The input pointer and count have already advanced, so after a resize the next call
        // resumes where this one stopped.
        produced = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // An invalid or truncated sequence: the text is not in the named charset.
        return std::string(bytes);
    }
    out.resize(produced);
    return out;
}

}  // namespace Lumoba::Service
