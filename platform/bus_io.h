#pragma once
// Small helpers for the bus's file descriptors.
#include <chrono>
#include <cstddef>

namespace Lumoba::Platform::Bus {

// An owned file descriptor, closed on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Writes all bytes, waiting while a non-blocking socket is full. Never raises SIGPIPE.
bool WriteAll(int fd, const void* data, std::size_t size);
// Writes two buffers as one message (header and payload).
bool WriteAll2(int fd, const void* a, std::size_t na, const void* b, std::size_t nb);
// Like WriteAll2, but gives up at `deadline` (the peer does not read); the
// message may then have been written in part, so the stream must be abandoned.
bool WriteAll2Before(int fd, const void* a, std::size_t na, const void* b, std::size_t nb,
                     std::chrono::steady_clock::time_point deadline);
// Reads exactly `size` bytes from a blocking descriptor; false on end of stream or error.
bool ReadExact(int fd, void* data, std::size_t size);

}  // namespace Lumoba::Platform::Bus
