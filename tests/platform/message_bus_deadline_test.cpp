// Sends with a deadline: bounded by the deadline whatever the peer does, late
// answers never taken for the next one, and a peer that missed a deadline
// refused at once with SMTO_ABORTIFHUNG until it answers again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_bus.h"
#include "platform/thread_queue.h"
#include "tests/platform/bus_peer_process.h"
#include "tests/platform/bus_test_messages.h"

using namespace Lumoba::Platform;
using namespace Lumoba::Test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr UINT kDeadlineMs = 300;
// Bound on how far past its deadline a send may return on a busy machine.
constexpr long long kLateMarginMs = 1500;

template <typename F>
long long TimeMs(F&& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Sends kMsgAdd(a, b) with a deadline; returns the answer or -1 without one.
LRESULT AddWithin(HWND w, WPARAM a, LPARAM b, UINT flags = SMTO_NORMAL, UINT ms = 5000) {
    LRESULT result = -2;
    if (!SendMessageTimeout(w, kMsgAdd, a, b, flags, ms, &result)) {
        EXPECT_EQ(result, 0) << "a failed send reports 0";
        return -1;
    }
    return result;
}

}  // namespace

TEST(MessageBusDeadline, AnsweredSendsGiveTheAnswerAndFailuresAreImmediate) {
    BusPeerProcess peer;
    ASSERT_NE(peer.hwnd(), kNoWindow);
    EXPECT_EQ(AddWithin(peer.hwnd(), 20, 22), 42);
    EXPECT_EQ(AddWithin(peer.hwnd(), 20, 22, SMTO_ABORTIFHUNG), 42);

    const std::string text = "copied with a deadline";
    LRESULT r = 0;
    ASSERT_NE(SendCopyDataTimeout(peer.hwnd(), 1032, 7, text, SMTO_ABORTIFHUNG, 5000, &r), 0);
    EXPECT_EQ(r, static_cast<LRESULT>(Fingerprint(text.data(), text.size()) ^ 7 ^ 1032));

    const HWND noSuchProcess = MakeWindowHandle(0x7FFFFFF0, 1);
    const HWND unknownHere = MakeWindowHandle(::getpid(), 0xFFFFFFF0u);
    std::vector<std::uint8_t> big(kMaxPayloadBytes + 1);
    auto ms = TimeMs([&] {
        EXPECT_EQ(AddWithin(kNoWindow, 1, 1), -1);
        EXPECT_EQ(AddWithin(noSuchProcess, 1, 1), -1);
        EXPECT_EQ(AddWithin(unknownHere, 1, 1), -1);
        EXPECT_EQ(SendCopyDataTimeout(peer.hwnd(), 1032, 0, big.data(), big.size(), 0, 5000, &r),
                  0);
    });
    EXPECT_LT(ms, 2000) << "failures do not wait for the deadline";
}

TEST(MessageBusDeadline, LateAnswerIsDroppedAndHungPeerIsRefusedUntilItAnswers) {
    BusPeerProcess peer;
    ASSERT_NE(peer.hwnd(), kNoWindow);
    LRESULT r = -2;
    auto ms = TimeMs([&] {
        EXPECT_EQ(SendMessageTimeout(peer.hwnd(), kMsgSleepThenAnswer, 111, 1200, SMTO_NORMAL,
                                     kDeadlineMs, &r),
                  0);
    });
    EXPECT_EQ(r, 0);
    EXPECT_GE(ms, kDeadlineMs - 20);
    EXPECT_LT(ms, kDeadlineMs + kLateMarginMs);

    // Nothing answered since the missed deadline: refused without waiting.
    ms = TimeMs([&] { EXPECT_EQ(AddWithin(peer.hwnd(), 1, 1, SMTO_ABORTIFHUNG), -1); });
    EXPECT_LT(ms, 100);

    // Without the flag the send waits; the late 111 arrives first and is dropped.
    EXPECT_EQ(AddWithin(peer.hwnd(), 2, 3), 5);
    EXPECT_EQ(AddWithin(peer.hwnd(), 4, 4, SMTO_ABORTIFHUNG), 8);
    EXPECT_EQ(SendMessage(peer.hwnd(), kMsgAdd, 1, 2), 3);
}

TEST(MessageBusDeadline, StoppedPeerCostsOneDeadlineAndWorksAgainWhenContinued) {
    BusPeerProcess peer;
    ASSERT_NE(peer.hwnd(), kNoWindow);
    ASSERT_EQ(AddWithin(peer.hwnd(), 1, 1), 2);  // connected
    peer.Stop();

    const std::string text(4096, 'x');
    LRESULT r = -2;
    auto ms =
        TimeMs([&] { EXPECT_EQ(AddWithin(peer.hwnd(), 1, 1, SMTO_ABORTIFHUNG, kDeadlineMs), -1); });
    EXPECT_GE(ms, kDeadlineMs - 20);
    EXPECT_LT(ms, kDeadlineMs + kLateMarginMs);
    ms = TimeMs([&] {
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(AddWithin(peer.hwnd(), 1, 1, SMTO_ABORTIFHUNG, kDeadlineMs), -1);
            EXPECT_EQ(
                SendCopyDataTimeout(peer.hwnd(), 1032, 0, text, SMTO_ABORTIFHUNG, kDeadlineMs, &r),
                0);
        }
    });
    EXPECT_LT(ms, kLateMarginMs) << "a hung peer is refused at once";

    // Posts that fill the stopped peer's socket give up instead of blocking.
    ms = TimeMs([&] {
        for (int i = 0; i < 200; ++i) PostMessage(peer.hwnd(), kMsgAdd, 0, 0);
        for (int i = 0; i < 200; ++i) SendCopyDataTimeout(peer.hwnd(), 1032, 0, text, 0, 20, &r);
    });
    EXPECT_LT(ms, 200 * 20 + 2 * 1000 + kLateMarginMs);

    peer.Continue();
    // A send without the flag waits out the backlog; after it the peer is not hung.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    LRESULT answer = -1;
    while (answer != 11 && Clock::now() < deadline)
        answer = AddWithin(peer.hwnd(), 5, 6, SMTO_NORMAL, 2000);
    EXPECT_EQ(answer, 11);
    EXPECT_EQ(AddWithin(peer.hwnd(), 20, 22, SMTO_ABORTIFHUNG), 42);
    ASSERT_NE(SendCopyDataTimeout(peer.hwnd(), 1032, 7, text, SMTO_ABORTIFHUNG, 5000, &r), 0);
    EXPECT_EQ(r, static_cast<LRESULT>(Fingerprint(text.data(), text.size()) ^ 7 ^ 1032));
}

TEST(MessageBusDeadline, OtherThreadThatDoesNotServeItsQueueTimesOut) {
    std::atomic<bool> serve{false};
    std::atomic<bool> stop{false};
    std::atomic<HWND> w{kNoWindow};
    std::thread owner([&] {
        w = CreateMessageWindow([](HWND, UINT msg, WPARAM a, LPARAM b) -> LRESULT {
            return msg == kMsgAdd ? static_cast<LRESULT>(a) + b : 0;
        });
        while (!stop) {
            if (serve) PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        DestroyMessageWindow(w);
    });
    while (w == kNoWindow) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    auto ms = TimeMs([&] { EXPECT_EQ(AddWithin(w, 100, 1, SMTO_NORMAL, kDeadlineMs), -1); });
    EXPECT_GE(ms, kDeadlineMs - 20);
    EXPECT_LT(ms, kDeadlineMs + kLateMarginMs);
    // The owner now answers the old message too; its 101 is not this answer.
    serve = true;
    EXPECT_EQ(AddWithin(w, 2, 2), 4);
    EXPECT_EQ(AddWithin(w, 3, 3), 6);
    stop = true;
    owner.join();
}

TEST(MessageBusDeadline, GivenUpAnswersAreDroppedUnlessTheyAlreadyArrived) {
    using Lumoba::Platform::Bus::ThreadQueue;
    struct Case {
        const char* name;
        bool answerBeforeGivingUp;
    };
    for (const Case& c : {Case{"answer comes late", false}, Case{"answer came first", true}}) {
        SCOPED_TRACE(c.name);
        ThreadQueue q;
        if (c.answerBeforeGivingUp) q.PushReply(7, 70);
        LRESULT r = 0;
        EXPECT_EQ(q.AbandonReply(7, r), c.answerBeforeGivingUp);
        if (c.answerBeforeGivingUp) {
            EXPECT_EQ(r, 70);
        } else {
            q.PushReply(7, 70);
        }
        q.PushReply(8, 80);
        EXPECT_FALSE(q.TakeReply(7, r)) << "a given-up answer is never taken later";
        ASSERT_TRUE(q.TakeReply(8, r));
        EXPECT_EQ(r, 80);
        // Only that one answer is dropped: a reused number would be answered again.
        q.PushReply(7, 71);
        ASSERT_TRUE(q.TakeReply(7, r));
        EXPECT_EQ(r, 71);
    }
}
