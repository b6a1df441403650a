#pragma once
// The message queue of one thread: messages posted to it, messages sent to it by
// other threads or processes (each with a way to answer), and answers to the
// thread's own sends. An eventfd signals new work so the queue can be served by
// poll() or by the GLib main loop.
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/bus_io.h"
#include "platform/window_types.h"

namespace Lumoba::Platform::Bus {

// Answers one sent message exactly once. Destroying an unanswered reply answers 0,
// so a message dropped anywhere (window gone, thread ended) never leaves its
// sender waiting.
class PendingReply {
  public:
    virtual ~PendingReply() = default;
    // Answers now; false when it was answered before.
    bool Answer(LRESULT result);
    bool answered() const { return answered_; }

  protected:
    virtual void Deliver(LRESULT result) = 0;
    // Derived destructors call this so Deliver still reaches the derived object.
    void AnswerIfPending() { Answer(0); }

  private:
    bool answered_ = false;
    std::mutex mutex_;
};

struct QueuedMessage {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool isCopyData = false;
    std::uint64_t dwData = 0;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<PendingReply> reply;  // set for sent messages
    pid_t senderPid = 0;                  // the process that sent or posted it
};

class ThreadQueue {
  public:
    // How many given-up sends a thread remembers so their late answers are dropped.
    static constexpr std::size_t kMaxAbandonedReplies = 4096;

    ThreadQueue();
    ~ThreadQueue();

    int eventFd() const { return event_.get(); }

    void PushPosted(QueuedMessage m);
    void PushSent(QueuedMessage m);
    void PushReply(std::uint64_t seq, LRESULT result);
    void PushQuit(int code);

    // Takes the next message of each kind; false when there is none.
    bool TakeSent(QueuedMessage& out);
    bool TakePosted(QueuedMessage& out);
    // Takes the answer to send `seq` when it has arrived.
    bool TakeReply(std::uint64_t seq, LRESULT& result);
    // The sender of `seq` stops waiting. True when the answer arrived meanwhile (it
    // is taken now); otherwise it is dropped whenever it comes.
    bool AbandonReply(std::uint64_t seq, LRESULT& result);
    bool quitRequested(int& code);
    // Clears the wake-up counter before the queue is examined again.
    void DrainWakeups();
    // Signals the queue again while posted messages or a quit wait. A wait for an
    // answer clears the counter but serves only sent messages; without this, what
    // was posted meanwhile would lie unserved until the next message came.
    void WakeIfPostedWaiting();

    // Answers 0 to everything still waiting; used when the thread ends.
    void Shutdown();

  private:
    void Wake();

    UniqueFd event_;
    std::mutex mutex_;
    std::deque<QueuedMessage> posted_;
    std::deque<QueuedMessage> sent_;
    std::unordered_map<std::uint64_t, LRESULT> replies_;
    std::set<std::uint64_t> abandoned_;  // oldest first, bounded
    bool quit_ = false;
    int quitCode_ = 0;
    bool shutdown_ = false;
};

// The queue of the calling thread, created on first use.
std::shared_ptr<ThreadQueue> CurrentThreadQueue();

}  // namespace Lumoba::Platform::Bus
