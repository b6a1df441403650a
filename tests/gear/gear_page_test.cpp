// bin/Tachy.so and the gear's web-process module on a real page with an iframe:
// every clock follows the rate, a change never steps a clock back or jumps it,
// a page loaded later starts at the rate in force, unhooking returns to real
// pace, and a page of another process keeps real time meanwhile.
#include <glib.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "app/gear_library.h"
#include "tests/support/gear_clock_page.h"

namespace {

using Lumoba::App::GearLibrary;
using Lumoba::Testing::GearClockPage;

constexpr int kMeasureMs = 2000;
// A geared clock that runs at the wrong rate is off by far more than this; the
// accuracy itself (within 1 % on an idle machine) is what bench/gear prints. A
// loaded test machine starves the page's thread now and then, which shows in the
// tick-counted clocks (rAF, setInterval) as a few per cent.
constexpr double kTolerance = 0.05;
// The child run of this program that measures a page of its own process.
constexpr char kChildVariable[] = "LUMOBA_GEAR_OTHER_PROCESS";

std::string Describe(const GearClockPage::Rates& r) {
    std::ostringstream out;
    out << "perf " << r.perf << " date " << r.date << " raf " << r.raf << " interval " << r.interval
        << " load interval " << r.loadInterval;
    return out.str();
}

void ExpectRates(const GearClockPage::Rates& r, double rate, const char* where) {
    ASSERT_TRUE(r.ok) << where;
    for (double measured : {r.perf, r.date, r.raf, r.interval, r.loadInterval})
        EXPECT_NEAR(measured / rate, 1.0, kTolerance)
            << where << " at " << rate << ": " << Describe(r);
}

bool Within(const GearClockPage::Rates& r, double rate) {
    if (!r.ok) return false;
    for (double measured : {r.perf, r.date, r.raf, r.interval, r.loadInterval})
        if (std::abs(measured / rate - 1.0) > kTolerance) return false;
    return true;
}

// Measures top document and iframe. A busy machine can starve the page's
// thread for a while, which no clock can make up for, so a window spoilt that
// way is measured again (at most three windows in all).
void MeasureAt(GearClockPage& page, double rate, const char* where) {
    GearClockPage::Rates top, frame;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(page.Measure(kMeasureMs, top, frame)) << where;
        if (Within(top, rate) && Within(frame, rate)) return;
    }
    ExpectRates(top, rate, (std::string(where) + ", top document").c_str());
    ExpectRates(frame, rate, (std::string(where) + ", iframe").c_str());
}

class GearPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv(kChildVariable)) GTEST_SKIP() << "run of the other process";
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        gear = GearLibrary::Load(Lumoba::Testing::BuiltGearLibrary());
        ASSERT_TRUE(gear.loaded());
        ASSERT_TRUE(gear.entries().doHook && gear.entries().setRate && gear.entries().doUnHook);
        page = std::make_unique<GearClockPage>();
        ASSERT_TRUE(page->Load());
    }
    void TearDown() override {
        if (gear.loaded() && gear.entries().doUnHook) gear.entries().doUnHook();
        page.reset();
    }
    void SetRate(float rate) {
        gear.entries().setRate(rate);
        // The rate travels to the web process; a frame's time is plenty.
        Lumoba::Testing::SpinMainLoopFor(50);
    }
    GearLibrary gear;
    std::unique_ptr<GearClockPage> page;
};

TEST_F(GearPageTest, EveryClockOfPageAndIframeRunsAtEachLevelsRate) {
    gear.entries().doHook(1);
    for (float rate : {1.5f, 2.5f, 3.0f, 5.0f, 8.5f}) {
        SetRate(rate);
        MeasureAt(*page, rate, "page");
    }
}

// The player opens the game, then chooses a gear: the interval and the timeout
// the page made as it loaded follow the first rate and every later one.
TEST_F(GearPageTest, TimersMadeBeforeTheFirstRateFollowEveryRate) {
    // Ungeared, the clocks are the engine's own. Its setInterval starts each
    // delay when a tick ran, so a loaded machine (late wake-ups) slows it well
    // below real pace: the engine's intervals only must tick, and not faster
    // than real time.
    GearClockPage::Rates top, frame;
    ASSERT_TRUE(page->Measure(kMeasureMs, top, frame));
    for (const auto* r : {&top, &frame}) {
        for (double measured : {r->perf, r->date, r->raf})
            EXPECT_NEAR(measured, 1.0, kTolerance) << "ungeared: " << Describe(*r);
        for (double measured : {r->interval, r->loadInterval}) {
            EXPECT_GT(measured, 0.0) << "ungeared: " << Describe(*r);
            EXPECT_LT(measured, 1.0 + kTolerance) << "ungeared: " << Describe(*r);
        }
    }

    gear.entries().doHook(1);
    SetRate(8.5f);
    MeasureAt(*page, 8.5, "level 5");
    // The 20 s timeout of the load ends after 20 s of page time, not of real
    // time (which would read more than 100 s of page time). A loaded machine
    // may run it late: 3 s of real time at most.
    const std::string waited = page->Run(
        "const f = document.querySelector('iframe').contentWindow;"
        "const r = await Promise.all([gearLoadTimer.done, f.gearLoadTimer.done]);"
        "return r.join(' ');",
        60000);
    std::istringstream in(waited);
    double topWaited = 0, frameWaited = 0;
    ASSERT_TRUE(in >> topWaited >> frameWaited) << waited;
    for (double pageMs : {topWaited, frameWaited}) {
        EXPECT_GE(pageMs, 20000.0 - 10.0) << waited;
        EXPECT_LE(pageMs, 20000.0 + 8.5 * 3000.0) << waited;
    }

    gear.entries().setRate(1.0f);
    gear.entries().doUnHook();
    Lumoba::Testing::SpinMainLoopFor(50);
    MeasureAt(*page, 1.0, "back at 1x");
}

TEST_F(GearPageTest, RateChangesNeverStepAClockBackOrJumpIt) {
    gear.entries().doHook(1);
    SetRate(5.0f);
    ASSERT_EQ(page->Run("gearTrace(); return 'ok';"), "ok");
    for (float rate : {1.5f, 5.0f, 1.5f, 5.0f}) {
        Lumoba::Testing::SpinMainLoopFor(400);
        gear.entries().setRate(rate);
    }
    Lumoba::Testing::SpinMainLoopFor(400);
    const std::string out = page->Run("return gearTraceEnd(1.5, 5.0);");
    std::istringstream in(out);
    Json::Value v;
    Json::CharReaderBuilder reader;
    ASSERT_TRUE(Json::parseFromStream(reader, in, &v, nullptr)) << out;
    EXPECT_GT(v["samples"].asInt(), 60) << out;
    EXPECT_GE(v["minStep"].asDouble(), 0.0) << out;
    for (const char* clock : {"perf", "date", "raf"})
        EXPECT_LE(v[clock].asDouble(), 17.0) << clock << ": " << out;
}

TEST_F(GearPageTest, APageLoadedLaterStartsAtTheRateAndUnhookingReturnsToRealPace) {
    gear.entries().doHook(1);
    SetRate(3.0f);
    ASSERT_TRUE(page->Load());  // a new document
    MeasureAt(*page, 3.0, "reloaded page");
    {
        // A new view of the same context: a web process that starts geared.
        GearClockPage second(page->context());
        ASSERT_TRUE(second.Load());
        MeasureAt(second, 3.0, "new view");
    }

    gear.entries().setRate(1.0f);
    gear.entries().doUnHook();
    Lumoba::Testing::SpinMainLoopFor(50);
    MeasureAt(*page, 1.0, "unhooked page");
}

TEST_F(GearPageTest, AnimationsAndMediaRunAtTheirOwnRateTimesTheGears) {
    gear.entries().doHook(1);
    SetRate(2.5f);
    // A CSS animation, a script animation at the page's own rate 2, and a media
    // element; each animation's speed is read against the document timeline.
    const char* script = R"JS(
        if (!window.gearTest) {
          const style = document.createElement('style');
          style.textContent = '@keyframes spin { to { transform: rotate(360deg); } }';
          document.head.appendChild(style);
          const box = document.createElement('div');
          box.style.cssText = 'width:20px;height:20px;background:red;animation:spin 100s linear';
          document.body.appendChild(box);
          const own = document.body.animate([{opacity: 0.5}, {opacity: 1}], 1000000);
          own.playbackRate = 2;
          const audio = document.createElement('audio');
          document.body.appendChild(audio);
          audio.playbackRate = 0.5;
          window.gearTest = {own, audio};
          await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
        }
        const css = document.getAnimations().find(a => a.animationName === 'spin');
        const {own, audio} = window.gearTest;
        const t0 = document.timeline.currentTime, c0 = css.currentTime, o0 = own.currentTime;
        await new Promise(r => requestAnimationFrame(function f() {
          if (document.timeline.currentTime - t0 >= 1000) r(); else requestAnimationFrame(f);
        }));
        const dt = document.timeline.currentTime - t0;
        return JSON.stringify({css: (css.currentTime - c0) / dt, own: (own.currentTime - o0) / dt,
                               cssRate: css.playbackRate, ownRate: own.playbackRate,
                               audioRate: audio.playbackRate});
    )JS";
    for (const double rate : {2.5, 1.5}) {
        if (rate != 2.5) SetRate(static_cast<float>(rate));
        const std::string out = page->Run(script);
        std::istringstream in(out);
        Json::Value v;
        Json::CharReaderBuilder reader;
        ASSERT_TRUE(Json::parseFromStream(reader, in, &v, nullptr)) << out;
        EXPECT_NEAR(v["css"].asDouble() / rate, 1.0, kTolerance) << out;
        EXPECT_NEAR(v["own"].asDouble() / (2 * rate), 1.0, kTolerance) << out;
        // The page reads back the rates it set itself.
        EXPECT_DOUBLE_EQ(v["cssRate"].asDouble(), 1.0) << out;
        EXPECT_DOUBLE_EQ(v["ownRate"].asDouble(), 2.0) << out;
        EXPECT_DOUBLE_EQ(v["audioRate"].asDouble(), 0.5) << out;
    }
}

TEST_F(GearPageTest, APageOfAnotherProcessKeepsRealTime) {
    gear.entries().doHook(1);
    SetRate(5.0f);
    // This program again, running only the measuring test below.
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    ASSERT_NE(exe, nullptr);
    const std::string self = exe;
    g_free(exe);
    gchar* argv[] = {const_cast<gchar*>(self.c_str()),
                     const_cast<gchar*>("--gtest_filter=GearOtherProcess.*"), nullptr};
    gchar** envp = g_environ_setenv(g_get_environ(), kChildVariable, "1", TRUE);
    gint out = -1;
    GPid pid = 0;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv, envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                         nullptr, &pid, nullptr, &out, nullptr, &error))
        << (error ? error->message : "");
    g_strfreev(envp);
    bool ended = false;
    g_child_watch_add(
        pid, [](GPid, gint, gpointer flag) { *static_cast<bool*>(flag) = true; }, &ended);
    // Meanwhile this process's page keeps running fast.
    GearClockPage::Rates top, frame;
    ASSERT_TRUE(page->Measure(kMeasureMs, top, frame));
    EXPECT_NEAR(top.perf / 5.0, 1.0, kTolerance) << "geared page: " << Describe(top);
    if (!Lumoba::Testing::SpinMainLoopUntil([&] { return ended; }, 60000)) {
        kill(pid, SIGKILL);
        Lumoba::Testing::SpinMainLoopUntil([&] { return ended; }, 5000);
        FAIL() << "the other process did not finish";
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(out);
    const auto at = text.find("RATES ");
    ASSERT_NE(at, std::string::npos) << text;
    const auto line = text.substr(at + 6, text.find('\n', at) - at - 6);
    const auto split = line.find('|');
    // The engine's own setInterval there lags behind its delay (each tick is a few
    // tenths of a millisecond late, and a loaded machine starves the page's thread,
    // which this tick-counted clock shows as a rate below 1); it only must not be
    // geared, which would read about 5.
    for (const auto& part : {line.substr(0, split), line.substr(split + 1)}) {
        const auto r = Lumoba::Testing::ParseRates(part);
        ASSERT_TRUE(r.ok) << part;
        for (double measured : {r.perf, r.date, r.raf})
            EXPECT_NEAR(measured, 1.0, kTolerance) << "other process: " << Describe(r);
        EXPECT_NEAR(r.interval, 1.0, 0.5) << "other process: " << Describe(r);
    }
}

// Only in the child run: a page of its own, never geared, measured while the
// parent's page runs at 5.
TEST(GearOtherProcess, MeasureAtRealTime) {
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "started by APageOfAnotherProcessKeepsRealTime";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GearClockPage page;
    ASSERT_TRUE(page.Load());
    const std::string out = page.Run(
        "const f = document.querySelector('iframe').contentWindow;"
        "const r = await Promise.all([gearMeasure(2000), f.gearMeasure(2000)]);"
        "return r.join('|');",
        30000);
    std::printf("RATES %s\n", out.c_str());
    std::fflush(stdout);
}

}  // namespace
