#include "app/worker.h"

#include <Poco/Exception.h>
#include <Poco/NotificationQueue.h>
#include <Poco/ThreadPool.h>

#include <array>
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
#include "service/router_method.h"

namespace Lumoba::Thread {

namespace {

// Workers notice `stopping` at most this late.
constexpr long kWaitMs = 10;
// Longest wait for the workers to leave: cancelled fetches end within a fraction of
// a second; this only matters for a worker stuck outside its fetch.
constexpr auto kStopWaitLimit = std::chrono::seconds(15);

constexpr const char* kOrderedWorker = "work1";
constexpr std::array<const char*, 3> kSideBySideWorkers{"work2", "work3", "work4"};

Poco::NotificationQueue& JobQueue(bool ordered) {
    static Poco::NotificationQueue orderedQueue;
    static Poco::NotificationQueue sideBySideQueue;
    return ordered ? orderedQueue : sideBySideQueue;
}

// Also the cancel flag of the fetches in flight, so a stop ends them at once and
// the stopping thread never waits for a slow server.
std::atomic<bool> stopping{false};
std::atomic<Platform::HWND> resultWindow{Platform::kNoWindow};
std::atomic<int> runningWorkers{0};
std::atomic<bool> started{false};
std::vector<std::unique_ptr<Worker>> workers;

}  // namespace

bool JobKeepsOrder(int code) {
    switch (Service::RequestIndex(code)) {
        case Service::kAccountGet:
        case Service::kAccountSave:
        case Service::kAccountDelete:
        case Service::kAccountUpdate:
        case Service::kAccountGroupSave:
        case Service::kAccountGroupDelete:
        case Service::kAccountGroupUpdate:
            return true;
        default:
            return false;
    }
}

void Worker::run() {
    Poco::NotificationQueue& queue = JobQueue(ordered_);
    Service::FetchOptions options;
    options.cancel = &stopping;
    for (;;) {
        Poco::AutoPtr<Poco::Notification> notification(queue.waitDequeueNotification(kWaitMs));
        if (auto* job = dynamic_cast<WorkNotification*>(notification.get());
            job && !stopping.load()) {
            const std::optional<std::string> reply = Service::HttpGetText(job->request, options);
            // Read after the fetch: a stop during it means no answer.
            const Platform::HWND target =
                stopping.load() ? Platform::kNoWindow : resultWindow.load();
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
    std::vector<std::unique_ptr<Worker>> wanted;
    wanted.push_back(std::make_unique<Worker>(kOrderedWorker, true));
    for (const char* name : kSideBySideWorkers)
        wanted.push_back(std::make_unique<Worker>(name, false));
    for (auto& worker : wanted) {
        runningWorkers.fetch_add(1);
        try {
            Poco::ThreadPool::defaultPool().start(*worker, worker->name());
        } catch (const Poco::Exception& e) {
            runningWorkers.fetch_sub(1);
            std::fprintf(stderr, "worker %s not started: %s\n", worker->name().c_str(),
                         e.displayText().c_str());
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
    for (bool ordered : {true, false}) {
        JobQueue(ordered).clear();
        JobQueue(ordered).wakeUpAll();
    }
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
    JobQueue(JobKeepsOrder(code)).enqueueNotification(new WorkNotification(code, request));
    return true;
}

bool WorkersRunning() { return started.load(); }

}  // namespace Lumoba::Thread
