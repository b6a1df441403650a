#include "app/worker.h"

#include <Poco/Exception.h>
#include <Poco/Mutex.h>
#include <Poco/NotificationQueue.h>
#include <Poco/ThreadPool.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/work_notification.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "service/http_fetch.h"

namespace Lumoba::Thread {

namespace {

// Workers notice `stopping` at most this late.
constexpr long kWaitMs = 10;
// Longest wait for the workers to leave: a request's 5 s timeouts and the reply.
constexpr auto kStopWaitLimit = std::chrono::seconds(15);

Poco::NotificationQueue& JobQueue() {
    static Poco::NotificationQueue queue;
    return queue;
}

// The job lock: held around each request, so requests run one at a time.
Poco::FastMutex& JobLock() {
    static Poco::FastMutex lock;
    return lock;
}

// Written without the job lock, so a stop takes effect at once: workers that wait for
// the lock with a job already taken see it when they get the lock and drop the job,
// and the stopping thread never waits for a running request.
std::atomic<bool> stopping{false};
std::atomic<Platform::HWND> resultWindow{Platform::kNoWindow};
std::atomic<int> runningWorkers{0};
std::atomic<bool> started{false};
std::vector<std::unique_ptr<Worker>> workers;

}  // namespace

void Worker::run() {
    for (;;) {
        Poco::AutoPtr<Poco::Notification> notification(JobQueue().waitDequeueNotification(kWaitMs));
        if (auto* job = dynamic_cast<WorkNotification*>(notification.get())) {
            std::optional<std::string> reply;
            Platform::HWND target = Platform::kNoWindow;
            {
                Poco::FastMutex::ScopedLock lock(JobLock());
                if (!stopping.load()) {
                    reply = Service::HttpGetText(job->request);
                    // Read after the fetch: a stop during it means no answer.
                    target = stopping.load() ? Platform::kNoWindow : resultWindow.load();
                }
            }
            if (target != Platform::kNoWindow) {
                if (reply && !reply->empty()) {
                    Platform::SendCopyData(target, Protocol::CD_SERVICE_REPLY,
                                           static_cast<std::uint64_t>(job->code), *reply);
                } else {
                    Platform::SendCopyData(target, Protocol::CD_SERVICE_REPLY,
                                           static_cast<std::uint64_t>(job->code), nullptr, 0);
                }
            }
        }
        notification = nullptr;
        if (stopping.load()) break;
    }
    runningWorkers.fetch_sub(1);
}

bool StartWorkers(Platform::HWND window) {
    if (started.load()) return true;
    stopping.store(false);
    resultWindow.store(window);
    workers.clear();
    for (const char* name : {"work1", "work2", "work2"}) {
        auto worker = std::make_unique<Worker>(name);
        runningWorkers.fetch_add(1);
        try {
            Poco::ThreadPool::defaultPool().start(*worker, worker->name());
        } catch (const Poco::Exception& e) {
            runningWorkers.fetch_sub(1);
            std::fprintf(stderr, "worker %s not started: %s\n", name, e.displayText().c_str());
            continue;
        }
        workers.push_back(std::move(worker));
    }
    started.store(!workers.empty());
    return started.load();
}

void StopWorkers() {
    if (!started.load()) return;
    stopping.store(true);
    resultWindow.store(Platform::kNoWindow);
    JobQueue().clear();
    JobQueue().wakeUpAll();
    // A worker may be sending its reply to this thread right now; answer such
    // messages while waiting, or both sides would wait for each other.
    const auto deadline = std::chrono::steady_clock::now() + kStopWaitLimit;
    while (runningWorkers.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        Platform::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (runningWorkers.load() == 0) {
        workers.clear();
    } else {
        // A worker stuck beyond every timeout keeps its object; it leaves on its own.
        std::fprintf(stderr, "workers still busy at stop\n");
        for (auto& worker : workers) worker.release();
        workers.clear();
    }
    started.store(false);
}

bool PostWorkJob(int code, const std::string& request) {
    if (!started.load() || stopping.load()) return false;
    JobQueue().enqueueNotification(new WorkNotification(code, request));
    return true;
}

bool WorkersRunning() { return started.load(); }

}  // namespace Lumoba::Thread
