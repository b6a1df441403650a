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
#include "tests/service/http_fixture.h"

namespace Lumoba::Thread {
namespace {

using Platform::HWND;

struct Result {
    std::uint64_t code;
    std::uint32_t bytes;
    bool hasData;
    std::string text;
};

// A result window on a thread of its own that runs its message loop.
class ResultWindow {
  public:
    ResultWindow() {
        std::promise<HWND> created;
        thread_ = std::thread([this, &created] {
            const HWND hwnd = Platform::CreateMessageWindow(
                [this](HWND, Platform::UINT msg, Platform::WPARAM wParam,
                       Platform::LPARAM lParam) -> Platform::LRESULT {
                    if (msg == Platform::WM_CLOSE) {
                        Platform::PostQuitMessage(0);
                        return 0;
                    }
                    if (msg != Platform::WM_COPYDATA || wParam != Protocol::CD_SERVICE_REPLY) {
                        return 0;
                    }
                    const auto* data = reinterpret_cast<const Platform::COPYDATASTRUCT*>(lParam);
                    std::lock_guard guard(lock_);
                    results_.push_back(
                        {data->dwData, data->cbData, data->lpData != nullptr,
                         data->lpData != nullptr
                             ? std::string(static_cast<const char*>(data->lpData), data->cbData)
                             : std::string()});
                    return 1;
                });
            created.set_value(hwnd);
            Platform::RunMessageLoop();
            Platform::DestroyMessageWindow(hwnd);
        });
        hwnd_ = created.get_future().get();
    }
    ~ResultWindow() {
        Platform::PostMessage(hwnd_, Platform::WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }

    // Waits until `count` results arrived (or a few seconds passed).
    std::vector<Result> WaitFor(std::size_t count,
                                std::chrono::milliseconds limit = std::chrono::seconds(8)) {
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

class WorkerTest : public ::testing::Test {
  protected:
    void TearDown() override { StopWorkers(); }

    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    std::atomic<int> served{0};
    Testing::HttpFixture server{
        [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
            const int now = ++active;
            int seen = maxActive.load();
            while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
            }
            if (request.getURI() == "/slow")
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --active;
            ++served;
            response.setContentType("application/json");
            response.send() << "{\"path\":\"" << request.getURI() << "\"}";
        }};
};

TEST_F(WorkerTest, JobsAreAnsweredOneAtATimeEachWithItsCode) {
    ResultWindow window;
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    ASSERT_TRUE(PostWorkJob(0x105, server.Url("/a")));
    ASSERT_TRUE(PostWorkJob(0x20B, server.Url("/b")));
    ASSERT_TRUE(PostWorkJob(0x306, server.Url("/c")));
    std::vector<Result> results = window.WaitFor(3);
    ASSERT_EQ(results.size(), 3u);
    std::sort(results.begin(), results.end(),
              [](const Result& a, const Result& b) { return a.code < b.code; });
    EXPECT_EQ(results[0].code, 0x105u);
    EXPECT_EQ(results[0].text, "{\"path\":\"/a\"}");
    EXPECT_EQ(results[1].text, "{\"path\":\"/b\"}");
    EXPECT_EQ(results[2].text, "{\"path\":\"/c\"}");
    EXPECT_EQ(maxActive.load(), 1);  // the job lock serialises the requests
}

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

TEST_F(WorkerTest, JobsQueuedAtStopOrPostedAfterAreNeverAnswered) {
    ResultWindow window;
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    ASSERT_TRUE(PostWorkJob(1, server.Url("/slow")));
    // Queue the others once the slow job holds the job lock.
    for (int i = 0; i < 400 && active.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(active.load(), 1);
    for (int code = 2; code < 6; ++code) ASSERT_TRUE(PostWorkJob(code, server.Url("/queued")));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopWorkers();
    EXPECT_FALSE(WorkersRunning());
    EXPECT_FALSE(PostWorkJob(9, server.Url("/late")));
    EXPECT_TRUE(window.WaitFor(1, std::chrono::milliseconds(600)).empty());
    EXPECT_EQ(served.load(), 1);  // only the job that was already running

    // The workers start again cleanly after a stop.
    ASSERT_TRUE(StartWorkers(window.hwnd()));
    ASSERT_TRUE(PostWorkJob(10, server.Url("/again")));
    const std::vector<Result> results = window.WaitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 10u);
}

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
