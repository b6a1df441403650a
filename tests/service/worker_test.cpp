/*
 * Tests the worker threads that fetch addresses over HTTP and hand each reply to a window as a
 * copy-data message. ResultWindow runs a message window on a thread of its own and records every
 * CD_SERVICE_REPLY message under a lock, and WaitFor polls that record. The fixture's HTTP server
 * logs the order in which paths arrive and the peak number of requests it handles at once. It also
 * serves a /trickle path that sends a few bytes at a time and never finishes its body. Each test
 * starts the workers on a window with StartWorkers, queues jobs with PostWorkJob, and leaves the
 * workers stopped, since TearDown calls StopWorkers.
 */
#include "app/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "service/http_fetch.h"
#include "service/router_method.h"
#include "tests/service/http_fixture.h"

namespace Lumoba::Thread {
namespace {

using Platform::HWND;

// One recorded reply: code is the message's dwData, bytes its cbData, hasData whether a payload
// pointer came with it, and text a copy of the payload.
struct Result {
    std::uint64_t code;
    std::uint32_t bytes;
    bool hasData;
    std::string text;
};

// A result window on a thread of its own that runs its message loop.
class ResultWindow {
  public:
    // The constructor blocks on the future until the window thread has created its window, so
    // hwnd() is valid as soon as construction returns. Capturing `created` by reference works only
    // because get() waits for set_value before this frame ends.
    ResultWindow() {
        std::promise<HWND> created;
        thread_ = std::thread([this, &created] {
            const HWND hwnd = Platform::CreateMessageWindow(
                [this](HWND, Platform::UINT msg, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) -> Platform::LRESULT {
                    // WM_CLOSE, posted by the destructor, ends RunMessageLoop, so the window is
                    // destroyed on the thread that created it.
                    if (msg == Platform::WM_CLOSE) {
                        Platform::PostQuitMessage(0);
                        return 0;
                    }
                    // Any other message, and copy data carrying another code, is ignored without
                    // being recorded.
                    if (msg != Platform::WM_COPYDATA || wParam != Protocol::CD_SERVICE_REPLY) {
                        return 0;
                    }
                    // The payload is copied while the message is still being handled. A null
                    // lpData gives an empty text and hasData false, whatever cbData says.
                    const auto* data = reinterpret_cast<const Platform::COPYDATASTRUCT*>(lParam);
                    std::lock_guard guard(lock_);
                    results_.push_back(
                        {data->dwData, data->cbData, data->lpData != nullptr,
                         data->lpData != nullptr
                             ? std::string(static_cast<const char*>(data->lpData), data->cbData)
                             : std::string()});
                    // Returning 1 reports the reply as handled to the sender.
                    return 1;
                });
            created.set_value(hwnd);
            Platform::RunMessageLoop();
            Platform::DestroyMessageWindow(hwnd);
        });
        hwnd_ = created.get_future().get();
    }
    // Closing and joining here means no result can be recorded once the object is gone.
    ~ResultWindow() {
        Platform::PostMessage(hwnd_, Platform::WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }

    // Waits until `count` results arrived (or a few seconds passed).
    std::vector<Result> WaitFor(std::size_t count,
                                std::chrono::milliseconds limit = std::chrono::seconds(8)) {
        // Returns a copy of everything recorded, either once `count` replies are in or when the
        // limit has passed. Callers compare the size to tell the two apart, and the list is
        // checked every 5 ms.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            {
                std::lock_guard guard(lock_);
                if (results_.size() >= count || std::chrono::steady_clock::now() > deadline) {
                    return results_;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

  private:
    std::thread thread_;
    HWND hwnd_ = 0;
    std::mutex lock_;
    std::vector<Result> results_;
};

// Codes of the two lanes: the low byte is the router method.
constexpr int kOrderedCodes[] = {
    Service::MakeRequestId(1, Service::kAccountSave),
    Service::MakeRequestId(2, Service::kAccountUpdate),
    Service::MakeRequestId(3, Service::kAccountGroupDelete),
    Service::MakeRequestId(4, Service::kAccountGet),
};
// Neither of these codes is in the ordered lane, as the first test checks.
constexpr int kAvatarCode = Service::MakeRequestId(0, Service::kAvatarGet);
constexpr int kGameNamesCode = Service::MakeRequestId(7, Service::kAppGetName);

class WorkerTest : public ::testing::Test {
  protected:
    // Raising stopTrickle first lets a /trickle handler leave its loop within about 300 ms, so the
    // server is not held up while the workers stop.
    void TearDown() override {
        stopTrickle = true;
        StopWorkers();
    }

    // active counts requests inside the handler and maxActive keeps its peak. served counts
    // finished replies. /trickle requests touch none of these counters and are not added to
    // arrivals.
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    std::atomic<int> served{0};
    std::atomic<bool> stopTrickle{false};
    std::mutex arrivalLock;
    std::vector<std::string> arrivals;
    Testing::HttpFixture server{
        [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
            if (request.getURI() == "/trickle") {
                // Four bytes every 300 ms of a long announced body: never a stall,
                // never an end.
                response.setContentType("application/json");
                // At 4 bytes per 300 ms, the announced 100000 bytes would take 7500 s, so the body
                // never completes before the 60 s cap or stopTrickle ends the loop.
                response.setContentLength(100000);
                std::ostream& out = response.send();
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!stopTrickle && out.good() && std::chrono::steady_clock::now() < end) {
                    out << "    " << std::flush;
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                return;
            }
            {
                std::lock_guard guard(arrivalLock);
                arrivals.push_back(request.getURI());
            }
            // The compare-exchange loop raises maxActive only when this request makes the count
            // higher. On failure it reloads `seen`, so with seen 1 and now 2 it keeps retrying
            // until maxActive is 2 or someone else has set it higher.
            const int now = ++active;
            int seen = maxActive.load();
            while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
            }
            if (request.getURI() == "/slow")
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // Holding every request for 30 ms makes any overlap between jobs show up in maxActive.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --active;
            ++served;
            response.setContentType("application/json");
            response.send() << "{\"path\":\"" << request.getURI() << "\"}";
        }};
};

// Every code outside the ordered list gets 5 as its first argument, so the check covers the method
// part of the code only.
TEST(WorkerLanes, TheAccountTreeAndItsChangesKeepTheirOrderAndNothingElseDoes) {
    for (int code : kOrderedCodes) EXPECT_TRUE(JobKeepsOrder(code)) << code;
    for (int index :
         {Service::kUpgradeVersionGet, Service::kUpgradeVersionCheck, Service::kUserRegister,
          Service::kUserAccountHasUserName, Service::kUserAccountHasNickName, Service::kAppGetName,
          Service::kAvatarGet}) {
        EXPECT_FALSE(JobKeepsOrder(Service::MakeRequestId(5, index))) << index;
    }
}

// arrivals equal to paths shows that the server saw the jobs in posting order. A maxActive of 1
// shows that no two of them overlapped.
TEST_F(WorkerTest, OrderedJobsAreAnsweredOneAtATimeInTheirOrderEachWithItsCode) {
    ResultWindow window;
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    const std::vector<std::string> paths{"/a", "/b", "/c", "/d"};
    for (std::size_t i = 0; i < paths.size(); ++i)
        ASSERT_TRUE(PostWorkJob(kOrderedCodes[i], server.Url(paths[i])));
    const std::vector<Result> results = window.WaitFor(paths.size());
    ASSERT_EQ(results.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(results[i].code, static_cast<std::uint64_t>(kOrderedCodes[i]));
        EXPECT_EQ(results[i].text, "{\"path\":\"" + paths[i] + "\"}");
    }
    EXPECT_EQ(arrivals, paths);
    EXPECT_EQ(maxActive.load(), 1);
}

// The trickle runs in the unordered lane, while /avatar and /tree take one unordered and one
// ordered slot. Both must still arrive within 30 s.
TEST_F(WorkerTest, ATricklingReplyDelaysNoOtherRequestAndEndsByItsDeadline) {
    ResultWindow window;
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    const auto posted = std::chrono::steady_clock::now();
    ASSERT_TRUE(PostWorkJob(kGameNamesCode, server.Url("/trickle")));
    ASSERT_TRUE(PostWorkJob(kAvatarCode, server.Url("/avatar")));
    ASSERT_TRUE(PostWorkJob(kOrderedCodes[3], server.Url("/tree")));
    // The two normal replies arrive while the trickle still runs.
    std::vector<Result> results = window.WaitFor(2, std::chrono::seconds(30));
    ASSERT_GE(results.size(), 2u);
    // Only the first two replies are sorted, because they may arrive in either order. The
    // expectations rely on the avatar code sorting below the tree code.
    std::sort(results.begin(), results.begin() + 2,
              [](const Result& a, const Result& b) { return a.code < b.code; });
    EXPECT_EQ(results[0].code, static_cast<std::uint64_t>(kAvatarCode));
    EXPECT_EQ(results[0].text, "{\"path\":\"/avatar\"}");
    EXPECT_EQ(results[1].code, static_cast<std::uint64_t>(kOrderedCodes[3]));
    EXPECT_EQ(results[1].text, "{\"path\":\"/tree\"}");

    // The trickle is ended by the deadline of the whole request and reported as a
    // failed fetch, long before the server would stop on its own.
    results = window.WaitFor(3, std::chrono::seconds(50));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].code, static_cast<std::uint64_t>(kGameNamesCode));
    EXPECT_FALSE(results[2].hasData);
    // 55 s is below the server's own 60 s cap, so the request must have been ended on the client
    // side.
    EXPECT_LT(std::chrono::steady_clock::now() - posted, std::chrono::seconds(55));
}

// The trickle is the first ordered job, so /after waits behind it in the same lane. The avatar, in
// the other lane, is the one reply that arrives.
TEST_F(WorkerTest, StopCancelsATricklingRequestAndAnswersNothing) {
    ResultWindow window;
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    ASSERT_TRUE(PostWorkJob(kOrderedCodes[0], server.Url("/trickle")));
    ASSERT_TRUE(PostWorkJob(kOrderedCodes[1], server.Url("/after")));
    ASSERT_TRUE(PostWorkJob(kAvatarCode, server.Url("/avatar")));
    ASSERT_EQ(window.WaitFor(1, std::chrono::seconds(30)).size(), 1u);  // the avatar
    const auto stop = std::chrono::steady_clock::now();
    StopWorkers();
    // Well within the fetch deadline: the fetch in flight was cancelled.
    EXPECT_LT(std::chrono::steady_clock::now() - stop,
              std::chrono::milliseconds(Service::kFetchDeadlineMs));
    // Proves an absence: nothing more arrives after the stop.
    EXPECT_EQ(window.WaitFor(2, std::chrono::milliseconds(600)).size(), 1u);
    // /trickle never enters arrivals, so this shows that /after was never sent.
    EXPECT_EQ(arrivals, std::vector<std::string>{"/avatar"});
}

// Port 1 on the loopback address refuses the connection, and the second address has no host. Both
// jobs are still answered, with zero bytes and no payload.
TEST_F(WorkerTest, FailedFetchIsReportedWithoutData) {
    ResultWindow window;
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    ASSERT_TRUE(PostWorkJob(7, "http://127.0.0.1:1/dead"));
    ASSERT_TRUE(PostWorkJob(8, "http:///no-host"));
    const std::vector<Result> results = window.WaitFor(2);
    ASSERT_EQ(results.size(), 2u);
    for (const Result& result : results) {
        EXPECT_EQ(result.bytes, 0u);
        EXPECT_FALSE(result.hasData);
    }
}

// /slow keeps the ordered lane busy for about 430 ms, so the three later ordered jobs are still
// queued when StopWorkers runs.
TEST_F(WorkerTest, JobsQueuedAtStopOrPostedAfterAreNeverAnswered) {
    ResultWindow window;
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    ASSERT_TRUE(PostWorkJob(kOrderedCodes[0], server.Url("/slow")));
    // Queue the others in the same lane once the slow job runs.
    for (int i = 0; i < 400 && active.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(active.load(), 1);
    for (int code : {kOrderedCodes[1], kOrderedCodes[2], kOrderedCodes[3]})
        ASSERT_TRUE(PostWorkJob(code, server.Url("/queued")));
    // The 50 ms pause gives the queued jobs time to reach the workers' queue before the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopWorkers();
    EXPECT_FALSE(WorkersRunning());
    EXPECT_FALSE(PostWorkJob(9, server.Url("/late")));
    EXPECT_TRUE(window.WaitFor(1, std::chrono::milliseconds(600)).empty());
    // served reaches 1 because the server finishes the slow handler's sleep. Its reply still never
    // reaches the window, as the empty result above shows.
    EXPECT_EQ(served.load(), 1);  // only the job that was already running

    // The workers start again cleanly after a stop.
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    // The code 10 comes back unchanged in dwData, so a restarted worker still delivers to the
    // window given to StartWorkers.
    ASSERT_TRUE(PostWorkJob(10, server.Url("/again")));
    const std::vector<Result> results = window.WaitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 10u);
}

// The thread that owns the window runs no message loop and stops the workers itself. The test only
// requires the whole sequence to finish within 10 s.
TEST_F(WorkerTest, StopFromTheResultWindowThreadDoesNotDeadlock) {
    // The frame stops the workers on its own thread while a reply may be on its way
    // to that very thread.
    std::promise<void> done;
    std::thread frame([&] {
        const HWND hwnd =
            Platform::CreateMessageWindow([](HWND, Platform::UINT, Platform::WPARAM,
                                             Platform::LPARAM) -> Platform::LRESULT { return 1; });
        StartWorkers(hwnd);
        PostWorkJob(1, server.Url("/fast"));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        StopWorkers();
        Platform::DestroyMessageWindow(hwnd);
        done.set_value();
    });
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    frame.join();
}

}  // namespace
}  // namespace Lumoba::Thread
