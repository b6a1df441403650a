// Round-trip cost of the message bus between two processes, beside a raw
// Unix-socket ping-pong of the same sizes on the same machine in the same run.
// Prints median and p99 in microseconds, messages per second and the ratio.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bus_io.h"
#include "platform/message_bus.h"

using namespace Lumoba::Platform;
using Clock = std::chrono::steady_clock;

namespace {

// Message id for the empty-message case; the peer's window procedure answers it with 1.
constexpr UINT kMsgPing = WM_USER + 1;

// median and p99 are in microseconds; perSecond is round trips per second.
struct Stats {
    double median, p99, perSecond;
};

// Sorts the samples in place and picks by index: with 20000 samples the median is element 10000
// and p99 element 19800; if they total 400000 us, perSecond is 1e6 * 20000 / 400000 = 50000.
Stats Summarise(std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    double total = 0;
    for (double v : us) total += v;
    return {us[us.size() / 2], us[us.size() * 99 / 100], 1e6 * us.size() / total};
}

template <typename F>
Stats Measure(int rounds, F&& once) {
    // rounds / 10 untimed calls first; with fewer than 10 rounds there is no warm-up.
    for (int i = 0; i < rounds / 10; ++i) once();  // warm up
    std::vector<double> us;
    us.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        once();
        // Each call is timed on its own with the steady clock, so every sample is one full round
        // trip.
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Summarise(us);
}

// The bus peer: answers every message at once.
[[noreturn]] void RunBusPeer(int reportFd) {
    // WM_COPYDATA is answered with the payload's byte count, every other message with 1.
    HWND self = CreateMessageWindow([](HWND, UINT msg, WPARAM, LPARAM l) -> LRESULT {
        if (msg == WM_COPYDATA) return reinterpret_cast<const COPYDATASTRUCT*>(l)->cbData;
        return 1;
    });
    // The handle goes to the parent through the pipe; the parent blocks in ReadExact until it
    // arrives, so no message is sent before the window exists.
    Bus::WriteAll(reportFd, &self, sizeof self);
    ::close(reportFd);
    // Never returns on its own in this run; main ends it with SIGKILL.
    std::exit(RunMessageLoop());
}

// The raw peer: reads a length-prefixed request and answers 8 bytes.
[[noreturn]] void RunRawPeer(int fd) {
    // One 1 MiB buffer serves every request; the largest here is 56 + 65536 bytes.
    std::vector<char> buf(1 << 20);
    for (;;) {
        std::uint32_t n;
        // A short read, as when the parent closes sv[0], ends the peer with status 0, which lets
        // the final waitpid on it return.
        if (!Bus::ReadExact(fd, &n, sizeof n) || !Bus::ReadExact(fd, buf.data(), n)) std::exit(0);
        // The acknowledgement is the request length widened to 8 bytes.
        std::uint64_t ack = n;
        Bus::WriteAll(fd, &ack, sizeof ack);
    }
}

}  // namespace

// Runs the bus peer and the raw peer in two forked children, measures three payload sizes against
// each, then kills the bus peer, closes the socket so the raw peer exits, and reaps both.
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;

    int report[2];
    if (::pipe(report) != 0) return 1;
    pid_t busPeer = ::fork();
    if (busPeer == 0) {
        ::close(report[0]);
        RunBusPeer(report[1]);
    }
    ::close(report[1]);
    HWND peer = 0;
    // Fails if the child exits before writing its window handle.
    if (!Bus::ReadExact(report[0], &peer, sizeof peer)) {
        std::perror("bus_bench: the peer process did not start");
        return 1;
    }
    ::close(report[0]);

    int sv[2];
    // The parent closes sv[1] after the fork, so once it closes sv[0] the child's reads see end of
    // file.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 1;
    pid_t rawPeer = ::fork();
    if (rawPeer == 0) {
        ::close(sv[0]);
        RunRawPeer(sv[1]);
    }
    ::close(sv[1]);

    std::printf("%-22s %10s %10s %12s   %10s %10s  %s\n", "case", "bus p50", "bus p99", "bus msg/s",
                "raw p50", "raw p99", "p50 ratio");
    struct Case {
        const char* name;
        std::size_t size;
        bool copyData;
    };
    for (Case c : {Case{"empty message", 0, false}, Case{"WM_COPYDATA 1 KiB", 1024, true},
                   Case{"WM_COPYDATA 64 KiB", 64 * 1024, true}}) {
        std::vector<char> payload(c.size, 'x');
        // Payloads over 4096 bytes get a quarter of the rounds: 5000 for the default 20000.
        const int n = c.size > 4096 ? rounds / 4 : rounds;
        Stats bus = Measure(n, [&] {
            if (c.copyData) {
                SendCopyData(peer, 1000, 0, payload.data(), payload.size());
            } else {
                SendMessage(peer, kMsgPing, 0, 0);
            }
        });
        // The raw request carries what the bus frame carries: a 56-byte header and the bytes.
        std::vector<char> raw(56 + c.size, 'x');
        // One raw round trip: a 4-byte length and the body in one WriteAll2 call, then a blocking
        // read of the 8-byte acknowledgement.
        Stats sock = Measure(n, [&] {
            std::uint32_t len = static_cast<std::uint32_t>(raw.size());
            Bus::WriteAll2(sv[0], &len, sizeof len, raw.data(), raw.size());
            std::uint64_t ack;
            Bus::ReadExact(sv[0], &ack, sizeof ack);
        });
        // The ratio is bus median over raw median; 2.00x means a bus round trip takes twice as
        // long.
        std::printf("%-22s %8.1fus %8.1fus %12.0f   %8.1fus %8.1fus  %.2fx\n", c.name, bus.median,
                    bus.p99, bus.perSecond, sock.median, sock.p99, bus.median / sock.median);
    }
    ::kill(busPeer, SIGKILL);
    ::close(sv[0]);
    ::waitpid(busPeer, nullptr, 0);
    ::waitpid(rawPeer, nullptr, 0);
    return 0;
}
