/*
 * Low-level descriptor I/O for the bus. UniqueFd owns a descriptor. Every public write funnels
 * into WriteAll2Until, which sends a header and payload as one gathered write; the public writes
 * differ only in whether a deadline bounds the waits in WaitWritable. ReadExact reads a fixed byte
 * count.
 */
#include "platform/bus_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace Lumoba::Platform::Bus {

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    // Self-move is a no-op; otherwise the old descriptor is closed before this object takes over
    // the other's.
    if (this != &o) reset(o.release());
    return *this;
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` takes more bytes; false on an error or once `deadline` passed.
bool WaitWritable(int fd, const std::optional<Clock::time_point>& deadline) {
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounded up so that a remainder under a millisecond still waits 1 ms instead of
            // polling with a zero timeout.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return false;
            // Each poll is capped at 60 s, so a far deadline fits in an int; the loop then
            // recomputes what is left.
            timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
        }
        int r = ::poll(&p, 1, timeout);
        // Readiness that comes with an error or hang-up bit counts as failure, so the caller stops
        // writing.
        if (r > 0) return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
        if (r < 0 && errno != EINTR) return false;
    }
}

bool WriteAll2Until(int fd, const void* a, std::size_t na, const void* b, std::size_t nb,
                    const std::optional<Clock::time_point>& deadline) {
    iovec iov[2] = {{const_cast<void*>(a), na}, {const_cast<void*>(b), nb}};
    int first = 0;
    int count = nb ? 2 : 1;
    while (first < count) {
        msghdr mh{};
        mh.msg_iov = iov + first;
        mh.msg_iovlen = static_cast<std::size_t>(count - first);
        // With a deadline a blocking socket must not block inside sendmsg.
        ssize_t n = ::sendmsg(fd, &mh, MSG_NOSIGNAL | (deadline ? MSG_DONTWAIT : 0));
        // Pipes are not sockets; they are written plainly.
        if (n < 0 && errno == ENOTSOCK) n = ::writev(fd, mh.msg_iov, static_cast<int>(mh.msg_iovlen));
        if (n < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(fd, deadline)) continue;
            return false;
        }
        auto left = static_cast<std::size_t>(n);
        // Skips the buffers the write consumed fully: with na 56, nb 100 and n 80, the header is
        // dropped and 24 payload bytes count as sent.
        while (first < count && left >= iov[first].iov_len) {
            left -= iov[first].iov_len;
            ++first;
        }
        if (first < count) {
            // Advances into the partly written buffer so the next sendmsg resumes right after the
            // bytes already sent.
            iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return true;
}

}  // namespace

bool WriteAll2(int fd, const void* a, std::size_t na, const void* b, std::size_t nb) {
    return WriteAll2Until(fd, a, na, b, nb, std::nullopt);
}

bool WriteAll2Before(int fd, const void* a, std::size_t na, const void* b, std::size_t nb,
                     Clock::time_point deadline) {
    return WriteAll2Until(fd, a, na, b, nb, deadline);
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    return WriteAll2(fd, data, size, nullptr, 0);
}

bool ReadExact(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size) {
        ssize_t n = ::read(fd, p, size);
        // Zero means the peer closed before `size` bytes came, so a short message is never
        // reported as read.
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // On a non-blocking descriptor this waits for input with no timeout instead of
                // spinning.
                pollfd pfd{fd, POLLIN, 0};
                if (::poll(&pfd, 1, -1) < 0 && errno != EINTR) return false;
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace Lumoba::Platform::Bus
