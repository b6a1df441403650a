#pragma once
// This process's endpoint on the bus: a listening Unix-domain socket in the
// runtime folder and one I/O thread that reads requests from other processes and
// hands them to the queues of the target windows' threads.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

#include "platform/bus_frame.h"
#include "platform/bus_io.h"
#include "platform/message_bus.h"

namespace Lumoba::Platform::Bus {

// An accepted connection from another process. Requests arrive on it; the
// handling threads write their answers back on it.
class ServerConnection {
public:
    ServerConnection(UniqueFd fd, pid_t peerPid) : fd_(std::move(fd)), peerPid_(peerPid) {}
    int fd() const { return fd_.get(); }
    // The process at the other end, as the kernel reported it when it connected.
    pid_t peerPid() const { return peerPid_; }
    void WriteReply(std::uint64_t seq, std::int64_t result);

    // Frame assembly state, used only by the I/O thread.
    std::vector<std::uint8_t> inbox;
    // When the unfinished frame in the inbox began to arrive (or got its budget).
    std::chrono::steady_clock::time_point frameStarted;
    // Bytes of the shared budget granted to the large frame being read.
    std::size_t granted = 0;

private:
    UniqueFd fd_;
    pid_t peerPid_;
    std::mutex writeMutex_;
};

// Bytes held for frames that have not fully arrived. Each connection may hold a
// small inbox; a frame larger than that is read only once the whole frame fits
// in a budget shared by all connections, and waits (is not read) until then.
inline constexpr std::size_t kSmallInboxBytes = 64 * 1024;
inline constexpr std::size_t kMaxHeldBytesPerPeer = sizeof(FrameHeader) + kMaxPayloadBytes;
inline constexpr std::size_t kMaxHeldBytesTotal = 2 * kMaxHeldBytesPerPeer;
// A frame must arrive whole within this time of its first byte; a peer that
// stalls in the middle of one is dropped and its bytes freed.
inline constexpr int kFrameDeadlineMs = 5000;

// Hands a request from another process to its window. Defined by the bus.
void DeliverRemoteRequest(const FrameHeader& header, std::vector<std::uint8_t> payload,
                          const std::shared_ptr<ServerConnection>& conn);

// The folder of the endpoints and the endpoint path of a process.
std::filesystem::path EndpointDirectory();
std::filesystem::path EndpointPath(pid_t pid);

bool StartEndpoint();
void StopEndpoint();
// From now on StartEndpoint opens nothing and reports success (a sending-only process).
void SetEndpointDisabled();

// The variable that names the endpoint folder for processes that cannot find it
// themselves (a sandboxed page engine process); an absolute path.
inline constexpr const char* kEndpointDirVariable = "LUMOBA_BUS_DIR";

}  // namespace Lumoba::Platform::Bus
