// The memory a process holds for frames that have not fully arrived is bounded,
// a peer that stalls in the middle of a frame is dropped, and whole frames of the
// largest size still pass.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus_endpoint.h"
#include "platform/bus_frame.h"
#include "platform/message_bus.h"
#include "tests/platform/bus_peer_process.h"
#include "tests/platform/bus_test_messages.h"

using namespace Lumoba::Platform;
using namespace Lumoba::Test;
using Clock = std::chrono::steady_clock;

namespace {

// Resident memory of a process in bytes.
std::size_t ResidentBytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

int ConnectRaw(pid_t pid) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Bus::EndpointPath(pid).c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

// A raw connection that announces a copy-data frame of the largest size and then
// sends all of it but the last byte, as fast as the receiver reads.
struct StallingSender {
    int fd = -1;
    std::vector<std::uint8_t> bytes;
    std::size_t sent = 0;

    StallingSender(pid_t pid, HWND target) : fd(ConnectRaw(pid)) {
        Bus::FrameHeader h;
        h.flags = Bus::kFlagCopyData;
        h.hwnd = target;
        h.msg = WM_COPYDATA;
        h.cbData = static_cast<std::uint32_t>(kMaxPayloadBytes);
        bytes.resize(sizeof h + kMaxPayloadBytes - 1, 0x5A);
        std::memcpy(bytes.data(), &h, sizeof h);
    }
    ~StallingSender() { ::close(fd); }
    // Sends what the socket takes now; true when anything went.
    bool Push() {
        if (sent == bytes.size()) return false;
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
        return true;
    }
    bool ClosedByPeer() const {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char c;
        return (p.revents & (POLLHUP | POLLERR)) || ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }
};

}  // namespace

TEST(MessageBusMemory, StalledLargeFramesAreBoundedDroppedAndDoNotBlockWholeOnes) {
    BusPeerProcess peer;
    ASSERT_NE(peer.hwnd(), kNoWindow);
    ASSERT_EQ(SendMessage(peer.hwnd(), kMsgAdd, 1, 1), 2);  // our own connection comes first
    const std::size_t before = ResidentBytes(peer.pid());

    constexpr int kSenders = 8;
    std::vector<std::unique_ptr<StallingSender>> senders;
    for (int i = 0; i < kSenders; ++i)
        senders.push_back(std::make_unique<StallingSender>(peer.pid(), peer.hwnd()));
    // Feed them until the peer stops taking bytes for a while.
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < std::chrono::milliseconds(800)) {
        bool progress = false;
        for (auto& s : senders) progress |= s->Push();
        if (progress) quietSince = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::size_t sentTotal = 0;
    for (auto& s : senders) sentTotal += s->sent;
    const std::size_t grown = ResidentBytes(peer.pid()) - before;
    EXPECT_GE(sentTotal, 2 * kMaxPayloadBytes - 2 * kSenders) << "two frames read at once";
    EXPECT_LT(sentTotal, kSenders * kMaxPayloadBytes / 2) << "the others wait";
    // Two frames of the largest size and small inboxes, far from one frame per sender.
    EXPECT_LT(grown, kSenders * kMaxPayloadBytes / 2);

    // A whole frame of the largest size still passes once the stalled ones ahead of
    // it are gone (two at a time, each after its deadline).
    std::vector<std::uint8_t> data(kMaxPayloadBytes, 0x33);
    LRESULT r = 0;
    ASSERT_NE(SendCopyDataTimeout(peer.hwnd(), 1032, 5, data.data(), data.size(), SMTO_NORMAL,
                                  6 * Bus::kFrameDeadlineMs, &r),
              0);
    EXPECT_EQ(r, static_cast<LRESULT>(Fingerprint(data.data(), data.size()) ^ 5 ^ 1032));

    // Every stalling sender is dropped in turn (each gets its budget, then its deadline).
    const auto deadline = Clock::now() + std::chrono::milliseconds(6 * Bus::kFrameDeadlineMs);
    int closed = 0;
    while (Clock::now() < deadline) {
        closed = 0;
        for (auto& s : senders) {
            s->Push();
            closed += s->ClosedByPeer() ? 1 : 0;
        }
        if (closed == kSenders) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(closed, kSenders);
    EXPECT_EQ(SendMessage(peer.hwnd(), kMsgAdd, 20, 22), 42);
}
