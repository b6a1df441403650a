// The speed gear of a browser process: the rate encoding of 0x4DA, loading the
// gear library, and SetGearRate / ResetGear with their notices to the frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/core_web_thread_mgr.h"
#include "app/gear_library.h"
#include "platform/protocol.h"

namespace {

using namespace Lumoba::App;
using Lumoba::Platform::HWND;
using Lumoba::Platform::LPARAM;
using Lumoba::Platform::UINT;
using Lumoba::Platform::WPARAM;

TEST(GearRateTest, LowWordIsTheWholePartHighWordTheTenthsBothSigned) {
    struct Case {
        std::uint16_t low, high;
        float rate;
    };
    const Case cases[] = {
        {2, 5, 2.5f},       {0, 5, 0.5f},          {1, 5, 1.5f},       {8, 5, 8.5f},
        {5, 0, 5.0f},       {0, 0, 0.0f},          {0xFFFF, 0, -1.0f}, {1, 0xFFFB, 0.5f},
        {0, 0xFFFF, -0.1f}, {0x7FFF, 0, 32767.0f},
    };
    for (const auto& c : cases) {
        const LPARAM l = Lumoba::Platform::MAKELPARAM(c.low, c.high);
        EXPECT_FLOAT_EQ(GearRateFromLParam(l), c.rate) << c.low << "," << c.high;
    }
    EXPECT_EQ(GearRateLParam(2, 5), Lumoba::Platform::MAKELPARAM(2, 5));
    EXPECT_FLOAT_EQ(GearRateFromLParam(GearRateLParam(8, 5)), 8.5f);
}

struct Notice {
    HWND frame;
    UINT msg;
    WPARAM tab;
    LPARAM source;
};

class GearTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mgr.frameWindow = 0x42;
        mgr.SetFrameNotifier([this](HWND f, UINT m, WPARAM w, LPARAM l) {
            notices.push_back({f, m, w, l});
        });
        mgr.UseGearLibrary(GearLibrary::FromEntryPoints(
            {[this](HWND w) { calls.push_back("hook " + std::to_string(w)); },
             [this] { calls.push_back("unhook"); },
             [this](float r) { calls.push_back("rate " + std::to_string(r)); }}));
        // Three tabs in this process; tab 9 has no window yet.
        for (int tab : {6, 7, 9}) ASSERT_TRUE(mgr.CreateWebThread(tab, "u", 0, -1, "", false, {}));
        mgr.SetWebThreadWindow(6, 0x606);
        mgr.SetWebThreadWindow(7, 0x707);
    }
    std::vector<WPARAM> NoticedTabs(LPARAM source) const {
        std::vector<WPARAM> tabs;
        for (const auto& n : notices) {
            EXPECT_EQ(n.frame, 0x42u);
            EXPECT_EQ(n.msg, Lumoba::Protocol::WM_LUMOBA_GEAR_INHERIT);
            EXPECT_EQ(n.source, source);
            tabs.push_back(n.tab);
        }
        return tabs;
    }
    Core_WebThreadMgr mgr;
    std::vector<std::string> calls;
    std::vector<Notice> notices;
};

TEST_F(GearTest, TwoRatesHookOnceAndSetTheRateTwiceTellingTheOtherTabs) {
    EXPECT_EQ(mgr.SetGearRate(6, 2.5f), 1);
    EXPECT_EQ(mgr.SetGearRate(7, 5.0f), 1);
    const std::vector<std::string> expected = {"hook 1542", "rate " + std::to_string(2.5f),
                                               "rate " + std::to_string(5.0f)};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(mgr.hooked, 1);
    EXPECT_FLOAT_EQ(mgr.rate, 5.0f);
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].tab, 7u);
    EXPECT_EQ(notices[1].tab, 9u);
    EXPECT_EQ(notices[0].source, 6);
    EXPECT_EQ(notices[2].tab, 6u);
    EXPECT_EQ(notices[3].tab, 9u);
    EXPECT_EQ(notices[3].source, 7);

    calls.clear();
    notices.clear();
    EXPECT_EQ(mgr.ResetGear(6), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"rate " + std::to_string(1.0f), "unhook"}));
    EXPECT_EQ(mgr.hooked, 0);
    EXPECT_FLOAT_EQ(mgr.rate, 1.0f);
    EXPECT_EQ(NoticedTabs(6), (std::vector<WPARAM>{7, 9}));
}

TEST_F(GearTest, ResetWhenNeverHookedOnlyTellsTheOtherTabs) {
    EXPECT_EQ(mgr.ResetGear(7), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(NoticedTabs(7), (std::vector<WPARAM>{6, 9}));
}

TEST_F(GearTest, RefusedRatesAndUnknownWindowsChangeNothing) {
    const float refused[] = {0.0f, -1.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (float r : refused) EXPECT_EQ(mgr.SetGearRate(6, r), 0) << r;
    EXPECT_EQ(mgr.SetGearRate(9, 2.0f), 0);   // no window yet
    EXPECT_EQ(mgr.SetGearRate(42, 2.0f), 0);  // no such tab
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(mgr.hooked, 0);
    EXPECT_FLOAT_EQ(mgr.rate, 1.0f);
}

TEST_F(GearTest, WithoutTheLibraryOrAnEntryPointTheGearDoesNothing) {
    mgr.UseGearLibrary(GearLibrary::Load(LUMOBA_BINARY_DIR "/tests/app/no-such/Tachy.so"));
    EXPECT_EQ(mgr.SetGearRate(6, 2.0f), 0);
    EXPECT_EQ(mgr.ResetGear(6), 0);
    // SetGearRate needs DoHook and SetRate, ResetGear needs DoUnHook and SetRate.
    mgr.UseGearLibrary(GearLibrary::FromEntryPoints({nullptr, [] {}, [](float) {}}));
    EXPECT_EQ(mgr.SetGearRate(6, 2.0f), 0);
    EXPECT_EQ(mgr.ResetGear(6), 1);
    mgr.UseGearLibrary(GearLibrary::FromEntryPoints({[](HWND) {}, nullptr, [](float) {}}));
    EXPECT_EQ(mgr.ResetGear(6), 0);
    EXPECT_TRUE(calls.empty());
}

TEST(GearLibraryTest, ABrokenLibraryIsNotLoaded) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("lumoba-gear-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Tachy.so") << "not a shared object";
    const GearLibrary broken = GearLibrary::Load(folder / "Tachy.so");
    EXPECT_FALSE(broken.loaded());
    EXPECT_FALSE(broken.entries().doHook);
    std::filesystem::remove_all(folder);
}

TEST(GearLibraryTest, TheSharedObjectsEntryPointsAreCalledByName) {
    ::unsetenv("LUMOBA_TEST_TACHY_CALLS");
    {
        Core_WebThreadMgr mgr;
        mgr.SetFrameNotifier(nullptr);
        mgr.UseGearLibrary(GearLibrary::Load(LUMOBA_BINARY_DIR "/tests/app/tachy/Tachy.so"));
        ASSERT_TRUE(mgr.CreateWebThread(6, "u", 0, -1, "", false, {}));
        mgr.SetWebThreadWindow(6, 77);
        EXPECT_EQ(mgr.SetGearRate(6, 1.5f), 1);
    }  // a hooked gear is unhooked when the manager goes
    const char* calls = std::getenv("LUMOBA_TEST_TACHY_CALLS");
    ASSERT_NE(calls, nullptr);
    EXPECT_STREQ(calls, "hook 77;rate 1.50;unhook;");
}

}  // namespace
