/*
 * Tests the message bus that carries window-style messages to handlers within one thread, across
 * threads of one process, and across processes. Windows come from CreateMessageWindow, and the
 * tests expect their handlers to run on the creating thread. A sender on another thread therefore
 * waits until that thread calls PumpMessages or iterates its attached GLib main context. Process
 * tests start a Peer and exchange sends, posts and copy-data payloads up to kMaxPayloadBytes,
 * including nested and simultaneous sends and malformed frames written straight to the peer's Unix
 * socket. Unknown handles, ended threads, dead peers and oversized payloads must answer zero
 * within a time bound instead of hanging.
 */
#include "platform/message_bus.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus_endpoint.h"
#include "tests/platform/bus_peer_process.h"
#include "tests/platform/bus_test_messages.h"

using namespace Lumoba::Platform;
using namespace Lumoba::Test;
using Clock = std::chrono::steady_clock;

namespace {

// The peer process of these tests, started from tests/platform/helpers/bus_peer.cpp.
using Peer = BusPeerProcess;

// Runs `f` and returns how long it took in milliseconds.
template <typename F>
long long TimeMs(F&& f) {
    // steady_clock is used so that a change of the wall clock during `f` cannot skew the measured
    // time.
    auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // The byte is i*131+7 cut to eight bits: i=0 gives 7, i=1 gives 138, and i=2 gives 269-256=13.
    // Since 131 is odd, each run of 256 bytes holds every byte value once, so a shifted or dropped
    // byte changes the fingerprint.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return v;
}

}  // namespace

TEST(MessageBusLocal, SameThreadCrossThreadAndPost) {
    std::thread::id handledOn;
    HWND w = CreateMessageWindow([&](HWND, UINT msg, WPARAM a, LPARAM b) -> LRESULT {
        handledOn = std::this_thread::get_id();
        return msg == kMsgAdd ? static_cast<LRESULT>(a) + b : 0;
    });
    ASSERT_NE(w, kNoWindow);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(SendMessage(w, kMsgAdd, 2, 3), 5);

    // From another thread the message is handled on the window's own thread, which
    // serves it while it is itself blocked in nothing but PumpMessages.
    std::atomic<LRESULT> result{-1};
    // -1 is a sentinel that the expected answer of 42 cannot take. The send blocks until this
    // thread serves it.
    std::thread other([&] { result = SendMessage(w, kMsgAdd, 40, 2); });
    // Without PumpMessages here the other thread's send is never served, and the loop and the join
    // would hang.
    while (result == -1) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    other.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handledOn, std::this_thread::get_id());

    EXPECT_TRUE(PostMessage(w, kMsgAdd, 1, 1));
    // handledOn is reset after the post, because a post must not run the handler before the pump.
    // The later check then proves that PumpMessages ran it.
    handledOn = {};
    PumpMessages();
    EXPECT_EQ(handledOn, std::this_thread::get_id());

    EXPECT_TRUE(DestroyMessageWindow(w));
    EXPECT_FALSE(IsWindow(w));
    // A destroyed window answers sends with 0, and posts to it report failure.
    EXPECT_EQ(SendMessage(w, kMsgAdd, 2, 3), 0);
    EXPECT_FALSE(PostMessage(w, kMsgAdd, 2, 3));
}

TEST(MessageBusLocal, APostThatCameDuringASendIsStillSignalledToTheThreadsLoop) {
    // The other thread's window posts back before it answers; the wait for the
    // answer clears the wake-ups of this thread's queue, and the post must still be
    // signalled on its event descriptor, which the thread's main loop watches.
    std::atomic<bool> posted{false};
    HWND mine = CreateMessageWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kMsgAdd) posted = true;
        return 0;
    });
    std::atomic<HWND> theirs{kNoWindow};
    std::atomic<bool> stop{false};
    std::thread other([&] {
        theirs = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
            PostMessage(mine, kMsgAdd, 1, 1);
            return 7;
        });
        while (!stop) {
            PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        DestroyMessageWindow(theirs);
    });
    while (theirs == kNoWindow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // The context is attached before the send, so the post that arrives during the send's wait has
    // a watched event descriptor on this thread.
    AttachThreadToMainContext(context);
    // While serving this send, the other thread's handler posts to mine and only then returns 7.
    EXPECT_EQ(SendMessage(theirs, kMsgAdd, 0, 0), 7);
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!posted && Clock::now() < end) {
        // Only the GLib context is iterated here and PumpMessages is never called, so the post is
        // served only if its wake-up reached the context.
        g_main_context_iteration(context, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(posted) << "the post was never served by the thread's main loop";
    // The other thread is stopped and joined before the context is popped, and it destroys its own
    // window on its own thread.
    stop = true;
    other.join();
    g_main_context_pop_thread_default(context);
    DestroyMessageWindow(mine);
}

TEST(MessageBusLocal, UnknownHandlesAndTooLargePayloadsReturnZeroAtOnce) {
    // The handle names this process, but this process has not created a window with that index, so
    // the send has no handler to reach.
    const HWND unknownHere = MakeWindowHandle(::getpid(), 0xFFFFFFF0u);
    const HWND noSuchProcess = MakeWindowHandle(0x7FFFFFF0, 1);
    // This payload is one byte over the limit, so it must be refused without being sent.
    std::vector<std::uint8_t> big(kMaxPayloadBytes + 1);
    HWND w = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
    auto ms = TimeMs([&] {
        EXPECT_EQ(SendMessage(kNoWindow, kMsgAdd, 1, 1), 0);
        EXPECT_EQ(SendMessage(unknownHere, kMsgAdd, 1, 1), 0);
        EXPECT_EQ(SendMessage(noSuchProcess, kMsgAdd, 1, 1), 0);
        EXPECT_EQ(SendCopyData(w, 1000, 0, big.data(), big.size()), 0);
        EXPECT_FALSE(IsWindow(noSuchProcess));
    });
    // The 500 ms bound shows that every failure above returned at once rather than after a wait.
    EXPECT_LT(ms, 500);
    DestroyMessageWindow(w);
}

TEST(MessageBusLocal, WindowOfEndedThreadAnswersZero) {
    HWND w = kNoWindow;
    std::thread t(
        [&] { w = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 9; }); });
    t.join();
    // The thread that created w has ended, so nothing can pump its queue, and the send must answer
    // 0 instead of blocking.
    EXPECT_EQ(SendMessage(w, kMsgAdd, 1, 1), 0);
}

TEST(MessageBusProcess, SendsAndCopiesPayloadsIntact) {
    Peer peer;
    ASSERT_NE(peer.hwnd(), kNoWindow);
    EXPECT_EQ(SendMessage(peer.hwnd(), kMsgAdd, 20, 22), 42);
    // A negative lParam keeps its sign through the bus: 0 + -5 is -5.
    EXPECT_EQ(SendMessage(peer.hwnd(), kMsgAdd, 0, -5), -5);
    EXPECT_TRUE(IsWindow(peer.hwnd()));

    for (std::size_t size :
         {std::size_t{0}, std::size_t{1024}, std::size_t{1} << 20, kMaxPayloadBytes}) {
        SCOPED_TRACE(size);
        auto data = Pattern(size);
        const std::uint64_t dwData = 0x1234567890ull + size;
        const WPARAM code = 1032;
        // The peer's answer is expected to mix the payload fingerprint with dwData and the code by
        // XOR, so a change to any byte, to dwData or to wParam shows up in the result.
        LRESULT expected = static_cast<LRESULT>(Fingerprint(data.data(), size) ^ dwData ^ code);
        EXPECT_EQ(SendCopyData(peer.hwnd(), code, dwData, data.data(), size), expected);
    }
    // A posted message arrives too: the next send is answered after it.
    EXPECT_TRUE(PostMessage(peer.hwnd(), kMsgAdd, 1, 2));
    EXPECT_EQ(SendMessage(peer.hwnd(), kMsgAdd, 1, 2), 3);
}

TEST(MessageBusProcess, ReplyMessageReleasesTheSenderBeforeTheWork) {
    Peer peer;
    LRESULT result = 0;
    auto ms = TimeMs([&] { result = SendMessage(peer.hwnd(), kMsgReplyEarlyThenWork, 77, 1500); });
    EXPECT_EQ(result, 77);
    // The reply comes before the work that follows it, and the bound shows the sender was released
    // without waiting for that work.
    EXPECT_LT(ms, 700);
}

TEST(MessageBusProcess, NestedAndSimultaneousSendsDoNotDeadlock) {
    Peer peer;
    std::atomic<LRESULT> doneSum{-1};
    HWND self = CreateMessageWindow([&](HWND, UINT msg, WPARAM a, LPARAM b) -> LRESULT {
        if (msg == kMsgAdd) return static_cast<LRESULT>(a) + b;
        // Sends to the peer while this thread is itself waiting for the peer.
        if (msg == kMsgCallBack) return SendMessage(static_cast<HWND>(a), kMsgAdd, 1, b) + 1;
        if (msg == kMsgDone) doneSum = b;
        return 0;
    });
    // The peer sends to us while we wait for its answer.
    EXPECT_EQ(SendMessage(peer.hwnd(), kMsgCallBack, self, 10), 12);

    // Both processes send to each other at the same time, many times over.
    constexpr int kRounds = 300;
    // The peer then sends to self while this loop sends to the peer, so each side must serve the
    // other's sends while it waits, or both block.
    ASSERT_TRUE(PostMessage(peer.hwnd(), kMsgSendMany, self, kRounds));
    LRESULT ours = 0;
    for (int i = 0; i < kRounds; ++i) ours += SendMessage(peer.hwnd(), kMsgAdd, 1, 0);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // After our own rounds, pumping continues, for 10 seconds at most, until the peer's kMsgDone
    // reports its total.
    while (doneSum == -1 && Clock::now() < deadline) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Each add of 1 and 0 answers 1, so 300 sends add up to 300.
    EXPECT_EQ(ours, kRounds);
    EXPECT_EQ(doneSum, kRounds);
    DestroyMessageWindow(self);
}

TEST(MessageBusProcess, DeadPeerAnswersZeroPromptly) {
    {
        Peer peer;
        const HWND h = peer.hwnd();
        // Once the peer is killed, the send must answer 0 and IsWindow must turn false, both
        // within 500 ms.
        peer.Kill();
        auto ms = TimeMs([&] {
            EXPECT_EQ(SendMessage(h, kMsgAdd, 1, 1), 0);
            EXPECT_FALSE(IsWindow(h));
        });
        EXPECT_LT(ms, 500);
    }
    {
        // The peer dies while it handles our message.
        Peer peer;
        LRESULT r = -1;
        // Here the peer dies before replying, and the wait for a reply must end with 0 instead of
        // lasting until a timeout.
        auto ms = TimeMs([&] { r = SendMessage(peer.hwnd(), kMsgDieNow, 0, 0); });
        EXPECT_EQ(r, 0);
        EXPECT_LT(ms, 500);
    }
}

TEST(MessageBusProcess, MalformedAndOversizedFramesAreDroppedAndThePeerLives) {
    Peer peer;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    Lumoba::Platform::Bus::FrameHeader huge;
    huge.flags = Lumoba::Platform::Bus::kFlagCopyData;
    huge.hwnd = peer.hwnd();
    huge.msg = WM_COPYDATA;
    // This cbData is far above kMaxPayloadBytes, and the peer must drop the frame instead of
    // waiting for or reserving that much data.
    huge.cbData = 0xFFFFFFFFu;
    std::vector<std::uint8_t> hugeBytes(sizeof huge);
    std::memcpy(hugeBytes.data(), &huge, sizeof huge);
    Lumoba::Platform::Bus::FrameHeader reply;
    // A Reply frame arriving on a connection the peer serves as a request stream is a frame of the
    // wrong kind.
    reply.type = Lumoba::Platform::Bus::FrameType::Reply;
    std::vector<std::uint8_t> replyBytes(sizeof reply);
    std::memcpy(replyBytes.data(), &reply, sizeof reply);
    const std::vector<Case> cases = {
        {"garbage", std::vector<std::uint8_t>(200, 0xAB)},
        {"oversized", hugeBytes},
        {"reply sent as a request", replyBytes},
        {"short header then close", std::vector<std::uint8_t>(10, 0)},
    };
    const auto path = Lumoba::Platform::Bus::EndpointPath(peer.pid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a new connection, because the peer drops the one that carried a bad
        // frame.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.bytes.size()));
        ::close(fd);
        // After each bad frame, an ordinary send still answers, so the peer survived and still
        // serves other connections.
        EXPECT_EQ(SendMessage(peer.hwnd(), kMsgAdd, 2, 2), 4);
    }
}

TEST(MessageBusSender, HandlerLearnsWhichProcessSentTheMessage) {
    Peer peer;
    ASSERT_NE(peer.hwnd(), kNoWindow);
    // This id is used only for this process's own sends, so its records always carry this
    // process's id.
    constexpr UINT kMsgRecord = kMsgDieNow + 100;  // never sent to the peer
    std::vector<std::pair<UINT, pid_t>> seen;
    std::vector<pid_t> afterNested;
    HWND self = kNoWindow;
    self = CreateMessageWindow([&](HWND, UINT msg, WPARAM a, LPARAM b) -> LRESULT {
        seen.emplace_back(msg, CurrentMessageSenderPid());
        // b is 7 only in the "sent by the peer" case, so the nested send runs once.
        if (msg == kMsgAdd && b == 7) {
            // A send of our own, nested inside the peer's message, must not change
            // what the outer handler learns afterwards.
            SendMessage(self, kMsgRecord, 0, 0);
            afterNested.push_back(CurrentMessageSenderPid());
        }
        return msg == kMsgAdd ? static_cast<LRESULT>(a) + b : 0;
    });
    const pid_t me = ::getpid();
    struct Case {
        const char* route;
        std::function<void()> deliver;
        UINT msg;
        pid_t expected;
    };
    const std::vector<Case> cases = {
        {"same thread", [&] { SendMessage(self, kMsgAdd, 0, 1); }, kMsgAdd, me},
        {"other thread",
         [&] {
             std::atomic<bool> done{false};
             std::thread t([&] {
                 SendMessage(self, kMsgAdd, 0, 1);
                 done = true;
             });
             while (!done) PumpMessages();
             t.join();
         },
         kMsgAdd, me},
        {"posted here",
         [&] {
             PostMessage(self, kMsgRecord, 0, 0);
             PumpMessages();
         },
         kMsgRecord, me},
        {"sent by the peer", [&] { EXPECT_EQ(SendMessage(peer.hwnd(), kMsgCallBack, self, 7), 9); },
         kMsgAdd, peer.pid()},
        {"posted by the peer",
         [&] {
             // With zero rounds, the first message the peer sends to self is kMsgDone, which is
             // what the case expects.
             ASSERT_TRUE(PostMessage(peer.hwnd(), kMsgSendMany, self, 0));
             auto deadline = Clock::now() + std::chrono::seconds(10);
             while (seen.empty() && Clock::now() < deadline) {
                 PumpMessages();
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
         },
         kMsgDone, peer.pid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // seen is cleared for each case, so front() is the first delivery of that route.
        seen.clear();
        c.deliver();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front().first, c.msg);
        EXPECT_EQ(seen.front().second, c.expected);
    }
    // The nested send of the peer's case was seen as ours, and the outer handler
    // still saw the peer afterwards.
    ASSERT_EQ(afterNested.size(), 1u);
    EXPECT_EQ(afterNested[0], peer.pid());
    // Outside any handler, the sender id reads as this process's own id.
    EXPECT_EQ(CurrentMessageSenderPid(), me);
    DestroyMessageWindow(self);
}
