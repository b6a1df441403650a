// A tab whose process stops answering: the main window waits for it at most one
// deadline, marks it not responding, shows the notice in its page area and keeps
// working; the tab recovers by itself when its window answers again.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "frame/core_main_frame.h"
#include "frame/main_frame.h"
#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/settings_table.h"
#include "ui/window_impl_base.h"
#include "tests/tabs/tabs_test_home.h"
#include "tests/support/main_loop_wait.h"

using namespace Lumoba;
using Frame::Core_MainFrame;
namespace P = Protocol;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using Testing::RunFor;
using Testing::RunUntil;

template <typename F>
long long TimeMs(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A web window on a thread of its own, which stops serving its queue while paused.
class ThreadedWebWindow {
  public:
    ThreadedWebWindow() {
        thread_ = std::thread([this] {
            hwnd_ = Platform::CreateMessageWindow(
                [](Platform::HWND, Platform::UINT, Platform::WPARAM, Platform::LPARAM) {
                    return Platform::LRESULT{0};
                });
            while (!stop_) {
                const bool paused = paused_;
                if (!paused) Platform::PumpMessages();
                pausedSeen_ = paused;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            Platform::DestroyMessageWindow(hwnd_);
        });
        while (hwnd_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ThreadedWebWindow() {
        stop_ = true;
        thread_.join();
    }
    Platform::HWND hwnd() const { return hwnd_; }
    // Returns once the thread has seen the change, so no message slips through
    // after a pause.
    void Pause(bool paused) {
        paused_ = paused;
        while (pausedSeen_ != paused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

  private:
    std::atomic<Platform::HWND> hwnd_{0};
    std::atomic<bool> paused_{false};
    std::atomic<bool> pausedSeen_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Bound on a step on a busy machine. A window of this process is never refused
// as hung, so a step waits out each send to it: selecting the stalled tab both
// focuses and places its page.
constexpr long long kStepBoundMs = 2 * Frame::kTabSendTimeoutMs + 1500;

class TabStallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        TabsTest::TestHome();
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    // Opens the frame; every started tab gets a threaded web window that registers.
    void SetUp() override {
        fs::remove(Utils::SettingsFilePath());
        frame_ = std::make_unique<Frame::CMainFrame>();
        frame_->Create(nullptr, "LumobaBox");
        tabs_ = std::make_unique<Core_MainFrame>(
            *frame_, frame_->RequireControl("main"),
            [this](const std::string&, int id, Platform::HWND frame) {
                auto& window = windows_[id];
                window = std::make_unique<ThreadedWebWindow>();
                // Registers from the main loop, as a tab process does.
                const auto web = window->hwnd();
                std::thread([frame, web, id] {
                    Platform::SendMessage(frame, P::WM_LUMOBA_REGISTER_TAB, web,
                                          Platform::MAKELPARAM(static_cast<std::uint16_t>(id), 1));
                }).detach();
                return true;
            });
        tabs_->Install();
        frame_->ShowWindow();
        ASSERT_TRUE(RunUntil([&] { return tabs_->IsRegistered(0); }));
    }

    void TearDown() override {
        for (auto& [id, w] : windows_) w->Pause(false);
        tabs_.reset();
        frame_.reset();
        windows_.clear();
    }

    int OpenTab() {
        const int id = tabs_->PeekNextOrdinaryId();
        EXPECT_TRUE(tabs_->AddLeftTab("http://a.example/"));
        EXPECT_TRUE(RunUntil([&] { return tabs_->IsRegistered(id); }));
        RunUntil([&] { return tabs_->CurrentTab() == id; }, 1000);
        return id;
    }

    std::unique_ptr<Frame::CMainFrame> frame_;
    std::unique_ptr<Core_MainFrame> tabs_;
    std::map<int, std::unique_ptr<ThreadedWebWindow>> windows_;
};

}  // namespace

TEST_F(TabStallTest, StalledTabIsMarkedTheWindowKeepsWorkingAndTheTabRecovers) {
    const int stalled = OpenTab();
    const int other = OpenTab();
    tabs_->SelectTab(stalled);
    ASSERT_EQ(tabs_->CurrentTab(), stalled);
    EXPECT_FALSE(tabs_->IsNotResponding(stalled));
    EXPECT_FALSE(tabs_->IsStallNoticeShown(stalled));

    windows_[stalled]->Pause(true);
    // Switching away costs at most one deadline and marks the tab.
    EXPECT_LT(TimeMs([&] { tabs_->SelectTab(0); }), kStepBoundMs);
    EXPECT_EQ(tabs_->CurrentTab(), 0);
    EXPECT_TRUE(tabs_->IsNotResponding(stalled));
    EXPECT_FALSE(tabs_->IsStallNoticeShown(stalled)) << "not the current tab";
    EXPECT_FALSE(tabs_->IsNotResponding(0));

    // The rest of the window works: close a tab, open one, come back.
    EXPECT_LT(TimeMs([&] { EXPECT_TRUE(tabs_->CloseTab(other)); }), kStepBoundMs);
    const int added = OpenTab();
    EXPECT_EQ(tabs_->CurrentTab(), added);
    EXPECT_FALSE(tabs_->IsNotResponding(added));
    EXPECT_LT(TimeMs([&] { tabs_->SelectTab(stalled); }), kStepBoundMs);
    EXPECT_TRUE(tabs_->IsStallNoticeShown(stalled));

    // Waiting hides the notice; the tab stays marked.
    tabs_->WaitForStalledTab(stalled);
    EXPECT_FALSE(tabs_->IsStallNoticeShown(stalled));
    EXPECT_TRUE(tabs_->IsNotResponding(stalled));

    // Answering again clears the mark by itself.
    windows_[stalled]->Pause(false);
    EXPECT_TRUE(RunUntil([&] { return !tabs_->IsNotResponding(stalled); }, 6000));
    EXPECT_FALSE(tabs_->IsStallNoticeShown(stalled));
    EXPECT_TRUE(tabs_->IsRegistered(stalled));
}

TEST_F(TabStallTest, TheNoticeReturnsOnTheNextMissAndCloseEndsTheTab) {
    const int stalled = OpenTab();
    windows_[stalled]->Pause(true);
    tabs_->Reload();  // the current tab misses its deadline
    ASSERT_TRUE(tabs_->IsNotResponding(stalled));
    EXPECT_TRUE(tabs_->IsStallNoticeShown(stalled));
    tabs_->WaitForStalledTab(stalled);
    EXPECT_FALSE(tabs_->IsStallNoticeShown(stalled));
    tabs_->Reload();  // a window of this process is never "hung": it misses again
    EXPECT_TRUE(tabs_->IsStallNoticeShown(stalled));

    EXPECT_LT(TimeMs([&] { tabs_->CloseStalledTab(stalled); }), kStepBoundMs);
    EXPECT_FALSE(tabs_->IsRegistered(stalled));
    EXPECT_FALSE(tabs_->IsNotResponding(stalled));
    EXPECT_EQ(tabs_->CurrentTab(), 0);
}
