#include "platform/bus_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/message_bus.h"
#include "platform/paths.h"

namespace Lumoba::Platform::Bus {

namespace {

struct Endpoint {
    std::mutex mutex;
    bool disabled = false;
    bool running = false;
    pid_t pid = 0;
    UniqueFd listener;
    UniqueFd wakeRead, wakeWrite;
    std::thread io;
    std::filesystem::path path;
};

Endpoint& TheEndpoint() {
    static auto* e =
        new Endpoint;  // lives until exit; the I/O thread may outlive static destructors
    return *e;
}

bool PidAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Removes endpoints whose processes are gone, so the folder does not fill up with
// the files of processes that were killed.
void SweepStaleEndpoints(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const auto name = entry.path().filename().string();
        if (name.size() < 6 || name.substr(name.size() - 5) != ".sock") continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str(), &end, 10);
        if (end != name.c_str() + name.size() - 5) continue;
        if (!PidAlive(static_cast<pid_t>(pid))) std::filesystem::remove(entry.path(), ec);
    }
}

using Clock = std::chrono::steady_clock;

// Budget bytes granted to connections' large frames (I/O thread only).
std::size_t g_grantedBytes = 0;

void ReleaseGrant(ServerConnection& c) {
    g_grantedBytes -= c.granted;
    c.granted = 0;
}

// Size of the first frame in the inbox, once its header arrived.
std::optional<std::size_t> FirstFrameSize(const ServerConnection& c) {
    if (c.inbox.size() < sizeof(FrameHeader)) return std::nullopt;
    FrameHeader h;
    std::memcpy(&h, c.inbox.data(), sizeof h);
    if (CheckHeader(h, kMaxPayloadBytes) != HeaderCheck::Ok) return std::nullopt;
    return sizeof h + h.cbData;
}

// The budget a connection's first frame needs before more of it is read; 0 when
// it fits the small inbox or was granted already.
std::size_t NeededGrant(const ServerConnection& c) {
    if (c.granted) return 0;
    auto size = FirstFrameSize(c);
    return size && *size > kSmallInboxBytes ? *size : 0;
}

// How many bytes the inbox may hold now.
std::size_t InboxLimit(const ServerConnection& c) {
    if (c.granted) return c.granted;
    return NeededGrant(c) ? c.inbox.size() : kSmallInboxBytes;
}

// True when the connection waits for budget and must not be read meanwhile.
bool WaitsForBudget(const ServerConnection& c) { return NeededGrant(c) != 0; }

// Grants budget to waiting frames, first come first served; a frame that does not
// fit yet stops the line, so large frames are not passed over for ever.
void GrantBudget(std::map<int, std::shared_ptr<ServerConnection>>& conns) {
    std::vector<ServerConnection*> waiting;
    for (auto& [fd, c] : conns)
        if (WaitsForBudget(*c)) waiting.push_back(c.get());
    std::sort(waiting.begin(), waiting.end(),
              [](auto* a, auto* b) { return a->frameStarted < b->frameStarted; });
    for (auto* c : waiting) {
        const std::size_t need = NeededGrant(*c);
        if (g_grantedBytes + need > kMaxHeldBytesTotal) break;
        c->granted = need;
        g_grantedBytes += need;
        c->frameStarted = Clock::now();
    }
}

void ReadFrom(const std::shared_ptr<ServerConnection>& conn, bool& keep) {
    std::uint8_t buf[64 * 1024];
    const bool hadPartFrame = !conn->inbox.empty();
    for (;;) {
        const std::size_t limit = InboxLimit(*conn);
        if (conn->inbox.size() >= limit) break;
        const std::size_t room = std::min(sizeof buf, limit - conn->inbox.size());
        ssize_t n = ::recv(conn->fd(), buf, room, MSG_DONTWAIT);
        if (n == 0) {
            keep = false;
            return;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            keep = (errno == EAGAIN || errno == EWOULDBLOCK);
            break;
        }
        if (conn->granted && conn->inbox.capacity() < conn->granted)
            conn->inbox.reserve(conn->granted);
        conn->inbox.insert(conn->inbox.end(), buf, buf + n);
        if (static_cast<std::size_t>(n) < room) break;
    }
    // Hand over every complete frame; refuse the connection at the first bad one.
    HeaderCheck refused = HeaderCheck::Ok;
    const std::size_t used = TakeRequestFrames(
        conn->inbox, kMaxPayloadBytes,
        [&conn](const FrameHeader& h, std::span<const std::uint8_t> payload) {
            DeliverRemoteRequest(h, std::vector<std::uint8_t>(payload.begin(), payload.end()),
                                 conn);
        },
        refused);
    if (refused != HeaderCheck::Ok) {
        std::fprintf(stderr, "lumoba bus: dropping a connection that sent a bad frame (%d)\n",
                     static_cast<int>(refused));
        keep = false;
        return;
    }
    conn->inbox.erase(conn->inbox.begin(), conn->inbox.begin() + static_cast<long>(used));
    if (used) {
        // The granted frame is complete: its budget and memory go back.
        ReleaseGrant(*conn);
        if (conn->inbox.capacity() > 2 * kSmallInboxBytes) {
            std::vector<std::uint8_t> small(conn->inbox.begin(), conn->inbox.end());
            conn->inbox.swap(small);
        }
    }
    if (!conn->inbox.empty() && (used || !hadPartFrame)) conn->frameStarted = Clock::now();
}

// True when the connection holds part of a frame for longer than a frame may take.
bool StalledMidFrame(const ServerConnection& c, Clock::time_point now) {
    // A frame waiting for budget holds little; its time starts when it may be read.
    if (c.inbox.empty() || WaitsForBudget(c)) return false;
    return now - c.frameStarted > std::chrono::milliseconds(kFrameDeadlineMs);
}

void DropConnection(std::map<int, std::shared_ptr<ServerConnection>>& conns,
                    std::map<int, std::shared_ptr<ServerConnection>>::iterator it) {
    ReleaseGrant(*it->second);
    // Threads still answering hold the connection; shutting it down makes their
    // writes fail quietly instead of reaching a reused descriptor.
    ::shutdown(it->first, SHUT_RDWR);
    conns.erase(it);
}

void IoLoop(int listener, int wake) {
    // A forked child starts its own loop with none of its parent's connections.
    g_grantedBytes = 0;
    std::map<int, std::shared_ptr<ServerConnection>> conns;
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({wake, POLLIN, 0});
        fds.push_back({listener, POLLIN, 0});
        const auto now = Clock::now();
        for (auto it = conns.begin(); it != conns.end();) {
            if (StalledMidFrame(*it->second, now)) {
                std::fprintf(stderr, "lumoba bus: dropping a connection that stalled in a frame\n");
                DropConnection(conns, it++);
            } else {
                ++it;
            }
        }
        GrantBudget(conns);
        int timeout = -1;
        for (auto it = conns.begin(); it != conns.end(); ++it) {
            auto& c = *it->second;
            if (!c.inbox.empty() && !WaitsForBudget(c)) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    c.frameStarted + std::chrono::milliseconds(kFrameDeadlineMs) - now);
                const int ms = static_cast<int>(std::max<long long>(left.count(), 0) + 1);
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
            // A connection waiting for budget is not read; it is looked at again
            // when another frame completes or is dropped.
            fds.push_back({it->first, static_cast<short>(WaitsForBudget(c) ? 0 : POLLIN), 0});
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;  // stop requested
        if (fds[1].revents & POLLIN) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                ucred cred{};
                socklen_t len = sizeof cred;
                // Only processes of the same user may talk to our windows.
                if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                    cred.uid == ::getuid()) {
                    conns[fd] = std::make_shared<ServerConnection>(UniqueFd(fd), cred.pid);
                } else {
                    ::close(fd);
                }
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            auto it = conns.find(fds[i].fd);
            if (it == conns.end()) continue;
            bool keep = true;
            if (fds[i].events == 0) {
                // Hung up or failed while waiting for budget: nothing more will come.
                keep = false;
            } else if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                ReadFrom(it->second, keep);
            }
            if (fds[i].revents & POLLNVAL) keep = false;
            if (!keep) DropConnection(conns, it);
        }
    }
    for (auto& [fd, c] : conns) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace

void ServerConnection::WriteReply(std::uint64_t seq, std::int64_t result) {
    FrameHeader h;
    h.type = FrameType::Reply;
    h.seq = seq;
    h.lParam = result;
    std::lock_guard lock(writeMutex_);
    WriteAll(fd_.get(), &h, sizeof h);
}

std::filesystem::path EndpointDirectory() {
    if (const char* named = std::getenv(kEndpointDirVariable); named && named[0] == '/')
        return named;
    std::filesystem::path dir = UserRuntimeDir() / "lumoba-bus";
    // Unix socket paths are limited to 107 bytes; fall back to a short private folder.
    if (dir.string().size() > 80) dir = "/tmp/lumoba-bus-" + std::to_string(::getuid());
    EnsurePrivateDirectory(dir);
    return dir;
}

std::filesystem::path EndpointPath(pid_t pid) {
    return EndpointDirectory() / (std::to_string(pid) + ".sock");
}

bool StartEndpoint() {
    Endpoint& e = TheEndpoint();
    std::lock_guard lock(e.mutex);
    if (e.disabled) return true;
    if (e.running && e.pid == ::getpid()) return true;
    if (e.running) {
        // A forked child inherited the parent's state; it needs an endpoint of its own.
        e.io.detach();
        e.listener.release();
        e.wakeRead.release();
        e.wakeWrite.release();
        e.running = false;
    }
    const auto dir = EndpointDirectory();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        std::fprintf(stderr, "lumoba bus: endpoint folder %s is not private\n", dir.c_str());
        return false;
    }
    SweepStaleEndpoints(dir);
    e.pid = ::getpid();
    e.path = EndpointPath(e.pid);

    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", e.path.c_str());
    ::unlink(e.path.c_str());
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener.get(), 64) != 0) {
        std::fprintf(stderr, "lumoba bus: cannot listen on %s: %s\n", e.path.c_str(),
                     std::strerror(errno));
        return false;
    }
    ::chmod(e.path.c_str(), 0600);
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
    e.wakeRead.reset(pipefd[0]);
    e.wakeWrite.reset(pipefd[1]);
    e.listener = std::move(listener);
    e.io = std::thread(IoLoop, e.listener.get(), e.wakeRead.get());
    e.running = true;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { StopEndpoint(); });
    }
    return true;
}

void SetEndpointDisabled() {
    Endpoint& e = TheEndpoint();
    std::lock_guard lock(e.mutex);
    e.disabled = true;
}

void StopEndpoint() {
    Endpoint& e = TheEndpoint();
    std::lock_guard lock(e.mutex);
    if (!e.running || e.pid != ::getpid()) return;
    char c = 'x';
    (void)!::write(e.wakeWrite.get(), &c, 1);
    if (e.io.joinable()) e.io.join();
    ::unlink(e.path.c_str());
    e.listener.reset();
    e.wakeRead.reset();
    e.wakeWrite.reset();
    e.running = false;
}

}  // namespace Lumoba::Platform::Bus
