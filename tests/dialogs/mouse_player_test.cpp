// Replaying mouse scripts: passes and pauses, the one-thread rule, a prompt stop,
// clamping to the screen; and, on the display, recording and replaying for real.
#include "dialogs/mouse_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "dialogs/x_mouse_recorder.h"

// After the test headers: Xlib defines macros (None, Bool) that they use as names.
#include <X11/Xlib.h>

using namespace Lumoba::Dialog;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Records what the player does, in one text: "m X,Y" and "c B".
struct Log {
    std::mutex mutex;
    std::string text;
    std::atomic<int> outputs{0};
    void Add(const std::string& s) {
        std::lock_guard lock(mutex);
        text += s + ";";
    }
    std::string Get() {
        std::lock_guard lock(mutex);
        return text;
    }
};

class FakeOutput final : public MouseOutput {
  public:
    explicit FakeOutput(Log& log) : log_(log) {}
    void MoveTo(int x, int y) override {
        log_.Add("m " + std::to_string(x) + "," + std::to_string(y));
    }
    void Click(int button) override { log_.Add("c " + std::to_string(button)); }
    void ScreenSize(int& w, int& h) override { w = 640, h = 400; }

  private:
    Log& log_;
};

std::function<std::unique_ptr<MouseOutput>()> Fake(Log& log) {
    return [&log] {
        ++log.outputs;
        return std::make_unique<FakeOutput>(log);
    };
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(MousePlayer, PassesActionsAndClampedCoordinates) {
    Log log;
    MousePlayer player(Fake(log));
    // The first point's delay is never waited for; an up event replays a whole click.
    PlaybackPlan plan{{{10, 20, kMouseMove, 100000},
                       {-3, 900, kMouseLeftDown, 1},
                       {-3, 900, kMouseLeftUp, 1},
                       {5, 6, kMouseRightUp, 1},
                       {7, 8, kMouseOther, 0}},
                      2,
                      0};
    ASSERT_TRUE(player.Start(plan));
    ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
    const std::string pass = "m 10,20;m 0,399;m 0,399;c 1;m 5,6;c 3;m 7,8;";
    EXPECT_EQ(log.Get(), pass + pass);
}

TEST(MousePlayer, OneThreadAtATimeAndAStopEndsALongWaitAtOnce) {
    Log log;
    MousePlayer player(Fake(log));
    PlaybackPlan plan{{{1, 1, kMouseMove, 0}, {2, 2, kMouseMove, 60000}}, 0, 0};
    ASSERT_TRUE(player.Start(plan));
    ASSERT_TRUE(WaitFor([&] { return !log.Get().empty(); }));  // now in the minute's wait
    // A repeated start (a held hot key) changes nothing.
    EXPECT_FALSE(player.Start(plan));
    EXPECT_FALSE(player.Start(plan));
    EXPECT_EQ(log.outputs.load(), 1);

    auto asked = Clock::now();
    player.Stop();
    ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }, 2s)) << "still waiting after stop";
    EXPECT_LT(Clock::now() - asked, 2s);
    EXPECT_EQ(log.Get(), "m 1,1;");  // the point after the wait never played
    // Stopped: a new start replaces the ended thread.
    ASSERT_TRUE(player.Start(plan));
    player.Stop();
    player.Join();
    EXPECT_EQ(log.outputs.load(), 2);
}

TEST(MousePlayer, PauseBetweenPassesIsStoppedAtOnceAndEmptyScriptsEndAtOnce) {
    Log log;
    MousePlayer player(Fake(log));
    ASSERT_TRUE(player.Start({{{1, 1, kMouseMove, 0}}, 0, 3600}));  // until stopped, 1 h pause
    ASSERT_TRUE(WaitFor([&] { return !log.Get().empty(); }));
    player.Stop();
    ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }, 2s));
    EXPECT_EQ(log.Get(), "m 1,1;");

    ASSERT_TRUE(player.Start({{}, 0, 0}));
    ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }, 2s));
    EXPECT_EQ(log.outputs.load(), 1);  // nothing to play: no output opened
}

// ---- on the display ------------------------------------------------------------------

void Pointer(Display* d, int& x, int& y) {
    Window root, child;
    int wx, wy;
    unsigned mask;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
}

TEST(MouseRecorderOnDisplay, RecordsMovesAndClicksAndTheReplayMovesThePointer) {
    // Held open for the whole test: Xvfb resets (pointer and all) when its last client leaves.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    XMouseRecorder recorder;
    ASSERT_TRUE(recorder.Start());
    EXPECT_FALSE(recorder.Start());  // one recording context only
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(std::system("xdotool mousemove 50 60 sleep 0.1 mousemove 300 200 click 1 "
                          "sleep 0.1 click 3"),
              0);
    std::this_thread::sleep_for(300ms);
    auto points = recorder.Stop();
    EXPECT_FALSE(recorder.IsRecording());
    ASSERT_GE(points.size(), 6u);
    auto find = [&](std::int32_t type) {
        for (const auto& p : points)
            if (p.type == type) return p;
        return MousePoint{-1, -1, -1, -1};
    };
    EXPECT_EQ(find(kMouseLeftDown).x, 300);
    EXPECT_EQ(find(kMouseLeftUp).y, 200);
    EXPECT_EQ(find(kMouseRightUp).x, 300);
    EXPECT_EQ(points.front().delayMs, 0);
    EXPECT_GE(find(kMouseRightDown).delayMs, 50);  // after the 0.1 s sleep

    std::system("xdotool mousemove 5 5");
    MousePlayer player;
    ASSERT_TRUE(player.Start({{{10, 10, kMouseMove, 0}, {400, 123, kMouseMove, 20}}, 1, 0}));
    ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
    int x = 0, y = 0;
    Pointer(display, x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 123);
    XCloseDisplay(display);
}

}  // namespace
