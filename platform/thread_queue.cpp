#include "platform/thread_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace Lumoba::Platform::Bus {

bool PendingReply::Answer(LRESULT result) {
    {
        std::lock_guard lock(mutex_);
        if (answered_) return false;
        answered_ = true;
    }
    Deliver(result);
    return true;
}

ThreadQueue::ThreadQueue() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadQueue::~ThreadQueue() { Shutdown(); }

void ThreadQueue::Wake() {
    std::uint64_t one = 1;
    while (::write(event_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void ThreadQueue::DrainWakeups() {
    std::uint64_t count;
    while (::read(event_.get(), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void ThreadQueue::WakeIfPostedWaiting() {
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        waiting = !posted_.empty() || quit_;
    }
    if (waiting) Wake();
}

void ThreadQueue::PushPosted(QueuedMessage m) {
    {
        std::lock_guard lock(mutex_);
        if (shutdown_) return;
        posted_.push_back(std::move(m));
    }
    Wake();
}

void ThreadQueue::PushSent(QueuedMessage m) {
    {
        std::lock_guard lock(mutex_);
        if (!shutdown_) {
            sent_.push_back(std::move(m));
            m.reply = nullptr;
        }
    }
    if (m.reply) {
        m.reply->Answer(0);  // the thread has ended: nobody will handle it
        return;
    }
    Wake();
}

void ThreadQueue::PushReply(std::uint64_t seq, LRESULT result) {
    {
        std::lock_guard lock(mutex_);
        // A late answer to a send that gave up is dropped; sequence numbers are
        // never reused, so it cannot be taken for another answer.
        if (abandoned_.erase(seq)) return;
        replies_[seq] = result;
    }
    Wake();
}

bool ThreadQueue::AbandonReply(std::uint64_t seq, LRESULT& result) {
    std::lock_guard lock(mutex_);
    if (auto it = replies_.find(seq); it != replies_.end()) {
        result = it->second;
        replies_.erase(it);
        return true;
    }
    abandoned_.insert(seq);
    // Answers of peers that died never come; forget the oldest marks.
    while (abandoned_.size() > kMaxAbandonedReplies) abandoned_.erase(abandoned_.begin());
    return false;
}

void ThreadQueue::PushQuit(int code) {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        quitCode_ = code;
    }
    Wake();
}

bool ThreadQueue::TakeSent(QueuedMessage& out) {
    std::lock_guard lock(mutex_);
    if (sent_.empty()) return false;
    out = std::move(sent_.front());
    sent_.pop_front();
    return true;
}

bool ThreadQueue::TakePosted(QueuedMessage& out) {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) return false;
    out = std::move(posted_.front());
    posted_.pop_front();
    return true;
}

bool ThreadQueue::TakeReply(std::uint64_t seq, LRESULT& result) {
    std::lock_guard lock(mutex_);
    auto it = replies_.find(seq);
    if (it == replies_.end()) return false;
    result = it->second;
    replies_.erase(it);
    return true;
}

bool ThreadQueue::quitRequested(int& code) {
    std::lock_guard lock(mutex_);
    if (!quit_) return false;
    quit_ = false;
    code = quitCode_;
    return true;
}

void ThreadQueue::Shutdown() {
    std::deque<QueuedMessage> sent;
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
        sent.swap(sent_);
        posted_.clear();
    }
    for (auto& m : sent) m.reply->Answer(0);
}

namespace {

// Shuts the queue down when its thread ends, even if others still hold it, so
// nothing sent afterwards waits for a thread that is gone.
struct ThreadQueueHolder {
    std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    ~ThreadQueueHolder() { queue->Shutdown(); }
};

}  // namespace

std::shared_ptr<ThreadQueue> CurrentThreadQueue() {
    thread_local ThreadQueueHolder holder;
    return holder.queue;
}

}  // namespace Lumoba::Platform::Bus
