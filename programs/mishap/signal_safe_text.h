#pragma once
// Text built in a fixed buffer without allocating, locking or calling stdio, so
// it can be composed inside a signal handler. What does not fit is cut off.
#include <cstddef>
#include <cstdint>

namespace Lumoba::Mishap {

class SignalSafeText {
  public:
    static constexpr std::size_t kCapacity = 1024;

    SignalSafeText& Add(const char* text);
    SignalSafeText& AddNumber(std::int64_t value);
    // Seconds since the epoch as "YYYY-MM-DD HH:MM:SS UTC".
    SignalSafeText& AddUtcTime(std::int64_t seconds);

    const char* data() const { return buffer_; }
    std::size_t size() const { return size_; }
    void Clear() {
        size_ = 0;
        buffer_[0] = '\0';
    }

  private:
    void AddChar(char c);
    char buffer_[kCapacity + 1] = {};
    std::size_t size_ = 0;
};

// Writes all of `size` bytes to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace Lumoba::Mishap
