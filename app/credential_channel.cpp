/*
 * Turns the four credential values into one length-prefixed record and moves it through a pipe.
 * The parent fills the pipe and closes its write end before the read end is handed on. The child
 * finds that descriptor through the environment, checks that it is a FIFO and parses the record
 * back. Reading runs until end-of-file and is bounded in both time and size.
 */
#include "app/credential_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace Lumoba::App {

namespace {

constexpr char kMagic[4] = {'L', 'M', 'C', '1'};
// The largest valid record: the magic, then four length fields and four values at the cap, 4 + 4 *
// (4 + 4096) = 16404 bytes.
constexpr std::size_t kMaxRecordBytes = sizeof(kMagic) + 4 * (4 + kMaxCredentialValueBytes);

void AppendLength(std::string& out, std::uint32_t n) {
    // Least significant byte first: a length of 300 (0x12C) is written as 0x2C, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

std::uint32_t ReadLength(const std::string& in, std::size_t at) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return n;
}

}  // namespace

std::optional<int> OpenCredentialPipe(const CredentialMap& parsed) {
    std::string record(kMagic, sizeof(kMagic));
    for (const char* key : kCredentialKeys) {
        auto it = parsed.find(key);
        const std::string value = it == parsed.end() ? std::string() : it->second;
        // The check runs before any pipe exists. A missing key is written with length 0, so the
        // reader always yields all four keys.
        if (value.size() > kMaxCredentialValueBytes) return std::nullopt;
        AppendLength(record, static_cast<std::uint32_t>(value.size()));
        record += value;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    // The record is written before the child exists, so a full pipe must not block.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    while (written < record.size()) {
        // A record that does not fit the pipe buffer makes write fail with EAGAIN, and the call
        // then fails with both ends closed.
        ssize_t n = ::write(fds[1], record.data() + written, record.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return std::nullopt;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    return fds[0];
}

std::optional<CredentialMap> ReadCredentialRecord(int fd, int timeoutMs) {
    std::string data;
    char buffer[4096];
    // One deadline covers the whole read, so a writer trickling bytes cannot stretch the wait;
    // each poll waits only for the time left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        // End-of-file ends the read; the record must be complete by then.
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        // Reading stops as soon as more bytes than the largest valid record have arrived.
        if (data.size() > kMaxRecordBytes) return std::nullopt;
    }
    if (data.size() < sizeof(kMagic) || std::memcmp(data.data(), kMagic, sizeof(kMagic)) != 0) {
        return std::nullopt;
    }
    CredentialMap out;
    std::size_t at = sizeof(kMagic);
    for (const char* key : kCredentialKeys) {
        // `at` never passes the size, so this subtraction cannot wrap.
        if (data.size() - at < 4) return std::nullopt;
        std::uint32_t n = ReadLength(data, at);
        at += 4;
        if (n > kMaxCredentialValueBytes || data.size() - at < n) return std::nullopt;
        out[key] = data.substr(at, n);
        at += n;
    }
    if (at != data.size()) return std::nullopt;  // trailing bytes: not our record
    return out;
}

std::optional<CredentialMap> TakeInheritedCredentials() {
    const char* text = std::getenv(kCredentialFdVariable);
    if (!text) return std::nullopt;
    std::string value = text;
    ::unsetenv(kCredentialFdVariable);
    int fd = -1;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), fd);
    // Descriptors 0 to 2 are the standard streams and are refused.
    if (ec != std::errc() || ptr != value.data() + value.size() || fd < 3) return std::nullopt;
    // Only an inherited pipe is read: a stray variable naming a terminal or a
    // file must not make the process wait or consume someone else's data.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return std::nullopt;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    auto record = ReadCredentialRecord(fd);
    ::close(fd);
    return record;
}

}  // namespace Lumoba::App
