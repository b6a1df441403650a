// The tools for play in the real program, each over a page of a local site that
// writes what it saw into its title (the frame's debug log carries it out as
// "tab N title: ..."):
// - bin/Chorus types its text into the focused page three times, a second apart;
// - a mouse recording made with xdotool replays twice, with a pause, into the
//   same clicks at the same places in the same order, and a stop during a
//   playback ends it at once; the same through the recorder window's keys;
// - 清理内存 asks first (Cancel does nothing), then the notice says what was
//   released, and the tab processes' summed PSS does not grow.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/mouse_player.h"
#include "dialogs/x_mouse_recorder.h"
#include "platform/process_memory.h"
#include "tests/e2e/e2e_support.h"

// After everything else: the X headers define macros such as None and Bool.
#include <X11/Xlib.h>

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The page covers the window with a text area. Each Enter adds the time since
// the previous one; the title shows the lines typed and those gaps.
constexpr const char* kChatPage =
    "<html><head><title>chat</title></head><body style=\"margin:0\">"
    "<textarea id=i style=\"position:absolute;left:0;top:0;width:100%;height:100%;"
    "font-size:30px;border:0\"></textarea><script>"
    "const i=document.getElementById('i');let last=0;const gaps=[];"
    "function show(){document.title='chat v='+i.value.split('\\n').join('|')+' gaps='+"
    "gaps.join(',')+' end';}"
    "i.addEventListener('keydown',e=>{if(e.key!=='Enter')return;const t=performance.now();"
    "if(last)gaps.push(Math.round(t-last));last=t;setTimeout(show,0);});"
    "i.addEventListener('input',show);show();"
    "</script></body></html>";

// Every click's page coordinates and its time since the first, in order.
constexpr const char* kClickPage =
    "<html><head><title>clicks</title></head><body style=\"margin:0;height:100%;"
    "background:#efe\"><script>"
    "let first=0;const seen=[];"
    "function show(){document.title='clicks n='+seen.length+' '+seen.join(';')+' end';}"
    "addEventListener('click',e=>{const t=performance.now();if(!first)first=t;"
    "seen.push(e.clientX+','+e.clientY+'@'+Math.round(t-first));show();},true);show();"
    "</script></body></html>";

// The 清理内存 item of the toolbar's row, and the prompt's buttons, centred over
// the restored, centred window.
constexpr int kCleanMemoryX = 978;
constexpr int kPromptOkX = 678, kPromptCancelX = 772, kPromptY = 467;
// The 鼠标录制 item, and the recorder window centred over the main window: its
// title bar (where the pointer rests for its keys) and the 次数 and 间隔 fields.
constexpr int kMouseRecordX = 1010;
constexpr const char* kRecorderTitle = "640 310";
constexpr const char* kPassesField = "546 438";
constexpr const char* kPauseField = "676 438";

class PlayToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        std::ofstream(site / "chat.html") << kChatPage;
        std::ofstream(site / "clicks.html") << kClickPage;
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log");
    }

    std::unique_ptr<Process> StartBox() {
        auto box = std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
        EXPECT_TRUE(WaitForText(box->log(), "tab 0 selected", 30s));
        EXPECT_TRUE(WaitForText(box->log(), "loaded 1", 30s));
        std::this_thread::sleep_for(1s);
        return box;
    }

    // Opens `page` of the site in a new tab (tab 6) and waits for its first title.
    void OpenPage(const Process& box, const std::string& page, const std::string& fresh) {
        EnterAddress(site_->url() + page);
        ASSERT_TRUE(WaitForText(box.log(), "tab 6 registered", 30s));
        ASSERT_EQ(WaitTitle(box, fresh, 20s), fresh);
    }

    // The last title of tab 6 that starts with the page's word.
    static std::string LastTitle(const Process& box) {
        const std::string log = ReadFileText(box.log());
        static const std::regex line("tab 6 title: ((chat|clicks) [^\n]*)");
        std::string last;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            last = (*it)[1].str();
        return last;
    }

    // Waits until tab 6's title satisfies `done` (or equals `title`); the last one seen.
    static std::string WaitTitle(const Process& box, const std::string& title,
                                 std::chrono::milliseconds limit) {
        return WaitTitleWhere(
            box, [&](const std::string& t) { return t == title; }, limit);
    }
    template <typename F>
    static std::string WaitTitleWhere(const Process& box, F done, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        std::string last;
        while (Clock::now() < end) {
            last = LastTitle(box);
            if (done(last)) return last;
            std::this_thread::sleep_for(100ms);
        }
        return last;
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<LocalSite> site_;
};

// ---- Chorus -----------------------------------------------------------------------

void FocusFollowsPointer() {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XCloseDisplay(display);
}

std::vector<int> Numbers(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(std::atoi(item.c_str()));
    return out;
}

TEST_F(PlayToolsTest, ChorusTypesItsTextIntoTheFocusedPageEverySecond) {
    auto box = StartBox();
    ASSERT_NO_FATAL_FAILURE(OpenPage(*box, "chat.html", "chat v= gaps= end"));

    const fs::path chorusPath = LumobaBoxPath().parent_path() / "bin" / "Chorus";
    Process chorus({chorusPath.string()}, home_.path() / "chorus.log");
    // Its window opens with the text entry focused: the text, then a 1 s interval.
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        FILE* found = ::popen("xdotool search --name '^自动喊话$' 2>/dev/null", "r");
        char id[64] = {0};
        if (found && std::fgets(id, sizeof id, found))
            window = std::string(id, std::strcspn(id, "\n"));
        if (found) ::pclose(found);
    }
    ASSERT_FALSE(window.empty()) << "no Chorus window";
    Xdo("windowmove " + window + " 0 0");
    std::this_thread::sleep_for(500ms);
    Xdo("windowfocus --sync " + window);
    Xdo("type --delay 30 'hello 喊话'");
    Xdo("key Tab ctrl+a");
    Xdo("type 1");
    Xdo("key Tab Return");  // the start button
    ASSERT_TRUE(WaitForText(chorus.log(), "started", 30s)) << ReadFileText(chorus.log());
    Screenshot("chorus_window.png");
    // The keyboard follows the pointer again (there is no window manager to move
    // the focus), and a click puts the page's caret in its text area.
    FocusFollowsPointer();
    Click(640, 450);
    ASSERT_TRUE(WaitForText(chorus.log(), "sent 3", 30s)) << ReadFileText(chorus.log());
    chorus.Signal(SIGTERM);
    EXPECT_EQ(chorus.Wait(5s), 0) << "Chorus did not end cleanly";

    const std::string title = WaitTitleWhere(
        *box,
        [](const std::string& t) {
            return t.find("gaps=") != std::string::npos &&
                   Numbers(t.substr(t.find("gaps=") + 5)).size() >= 2;
        },
        5s);
    Screenshot("chorus_page.png");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(title, m, std::regex("chat v=(.*) gaps=([0-9,]*) end"))) << title;
    EXPECT_EQ(m[1].str(), "hello 喊话|hello 喊话|hello 喊话|") << "three lines, whole";
    const auto gaps = Numbers(m[2].str());
    ASSERT_EQ(gaps.size(), 2u) << title;
    for (int gap : gaps) {
        std::printf("chorus: %d ms between two lines\n", gap);
        EXPECT_GT(gap, 500);
        EXPECT_LT(gap, 2500);
    }
    EXPECT_EQ(ReadFileText(chorus.log()).find("refused"), std::string::npos);
}

// ---- mouse recorder ----------------------------------------------------------------

struct PageClick {
    std::string at;  // "x,y" in the page
    int ms = 0;      // since the page's first click
};

std::vector<PageClick> Clicks(const std::string& title) {
    std::vector<PageClick> out;
    static const std::regex item("(-?[0-9]+,-?[0-9]+)@([0-9]+)");
    for (auto it = std::sregex_iterator(title.begin(), title.end(), item);
         it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[1].str(), std::atoi((*it)[2].str().c_str())});
    return out;
}

TEST_F(PlayToolsTest, RecordedClicksReplayTwiceAtTheSamePlacesAndAStopEndsPlaybackAtOnce) {
    using namespace Lumoba::Dialog;
    auto box = StartBox();
    ASSERT_NO_FATAL_FAILURE(OpenPage(*box, "clicks.html", "clicks n=0 end"));
    Xdo("mousemove 200 300");
    std::this_thread::sleep_for(300ms);

    XMouseRecorder recorder;
    ASSERT_TRUE(recorder.Start());
    std::this_thread::sleep_for(300ms);
    Xdo("mousemove 300 400 sleep 0.2 click 1 sleep 0.3 mousemove 520 450 sleep 0.1 "
        "mousemove 560 470 sleep 0.2 click 1 sleep 0.3 mousemove 700 520 sleep 0.2 click 1");
    std::this_thread::sleep_for(300ms);
    const auto points = recorder.Stop();
    ASSERT_FALSE(points.empty());
    const std::string recorded = WaitTitleWhere(
        *box, [](const std::string& t) { return Clicks(t).size() == 3; }, 5s);
    const auto original = Clicks(recorded);
    ASSERT_EQ(original.size(), 3u) << recorded;

    // Two passes one second apart.
    {
        MousePlayer player;
        ASSERT_TRUE(player.Start({points, 2, 1}));
        const auto end = Clock::now() + 20s;
        while (player.IsPlaying() && Clock::now() < end) std::this_thread::sleep_for(20ms);
        ASSERT_FALSE(player.IsPlaying()) << "the playback did not end";
        player.Join();
    }
    const std::string replayed = WaitTitleWhere(
        *box, [](const std::string& t) { return Clicks(t).size() >= 9; }, 5s);
    const auto all = Clicks(replayed);
    ASSERT_EQ(all.size(), 9u) << replayed;
    for (int pass = 1; pass <= 2; ++pass)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(all[pass * 3 + i].at, original[i].at) << "pass " << pass << " click " << i;
    // The pause lies between the passes.
    EXPECT_GE(all[6].ms - all[5].ms, 900) << replayed;
    Screenshot("mouse_replayed.png");

    // A stop while the player waits between two far-apart moves.
    std::vector<MousePoint> slow;
    for (int i = 0; i < 10; ++i) slow.push_back({300 + i * 20, 300, kMouseMove, 1000});
    MousePlayer player;
    ASSERT_TRUE(player.Start({slow, 1, 0}));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(player.IsPlaying());
    const auto stop = Clock::now();
    player.Stop();
    while (player.IsPlaying() && Clock::now() - stop < 5s) std::this_thread::sleep_for(1ms);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - stop);
    player.Join();
    std::printf("mouse playback: %.2f ms from the stop to the player's end\n",
                static_cast<double>(took.count()) / 1000.0);
    EXPECT_LT(took, 250ms);
}

// The same through the recorder window of the program: Shift+R and Shift+S record
// into a script, 次数 2 and 间隔 1 set the passes, Shift+P replays them.
TEST_F(PlayToolsTest, TheRecorderWindowRecordsAndReplaysClicksOnThePage) {
    auto box = StartBox();
    ASSERT_NO_FATAL_FAILURE(OpenPage(*box, "clicks.html", "clicks n=0 end"));
    ASSERT_NO_FATAL_FAILURE(FocusFollowsPointer());
    Click(kMouseRecordX, kToolbarY);
    std::this_thread::sleep_for(1s);
    ReplaceText(kPassesField, "2");
    ReplaceText(kPauseField, "1");
    Xdo("mousemove " + std::string(kRecorderTitle) + " sleep 0.3 key shift+r");
    std::this_thread::sleep_for(500ms);
    Xdo("mousemove 200 250 sleep 0.2 click 1 sleep 0.3 mousemove 300 600 sleep 0.2 click 1 "
        "sleep 0.3 mousemove 900 650 sleep 0.2 click 1 sleep 0.3 mousemove " +
        std::string(kRecorderTitle) + " sleep 0.3 key shift+s");
    const std::string recorded = WaitTitleWhere(
        *box, [](const std::string& t) { return Clicks(t).size() == 3; }, 5s);
    const auto original = Clicks(recorded);
    ASSERT_EQ(original.size(), 3u) << recorded;
    Screenshot("recorder_window.png");
    std::this_thread::sleep_for(500ms);

    Xdo("key shift+p");
    const std::string replayed = WaitTitleWhere(
        *box, [](const std::string& t) { return Clicks(t).size() >= 9; }, 20s);
    const auto all = Clicks(replayed);
    ASSERT_EQ(all.size(), 9u) << replayed;
    for (int pass = 1; pass <= 2; ++pass)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(all[pass * 3 + i].at, original[i].at) << "pass " << pass << " click " << i;
    EXPECT_GE(all[6].ms - all[5].ms, 900) << replayed;
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(Clicks(LastTitle(*box)).size(), 9u) << "a third pass";
}

// 次数 0 plays until stopped. Esc hides the recorder while the playback goes on;
// 鼠标录制 shows the same window again, and its Shift+S ends the playback. Each
// pass ends with the pointer over the recorder's title bar, where it rests for
// the pause (5 s): the keys are pressed then.
TEST_F(PlayToolsTest, AHiddenEndlessPlaybackIsStoppedFromTheReopenedRecorder) {
    auto box = StartBox();
    ASSERT_NO_FATAL_FAILURE(OpenPage(*box, "clicks.html", "clicks n=0 end"));
    ASSERT_NO_FATAL_FAILURE(FocusFollowsPointer());
    Click(kMouseRecordX, kToolbarY);
    std::this_thread::sleep_for(1s);
    ReplaceText(kPassesField, "0");
    ReplaceText(kPauseField, "5");
    Xdo("mousemove " + std::string(kRecorderTitle) + " sleep 0.3 key shift+r");
    std::this_thread::sleep_for(500ms);
    Xdo("mousemove 300 600 sleep 0.2 click 1 sleep 0.3 mousemove " + std::string(kRecorderTitle) +
        " sleep 0.3 key shift+s");
    ASSERT_EQ(Clicks(WaitTitleWhere(
                         *box, [](const std::string& t) { return Clicks(t).size() == 1; }, 5s))
                  .size(),
              1u);
    std::this_thread::sleep_for(500ms);

    // Waits for the next replayed click, then for the pointer to be back over
    // the title bar; the count of clicks then.
    auto nextPass = [&](std::size_t after) {
        const std::string t = WaitTitleWhere(
            *box, [after](const std::string& t) { return Clicks(t).size() > after; }, 20s);
        std::this_thread::sleep_for(800ms);
        return Clicks(t).size();
    };
    Xdo("key shift+p");
    std::size_t clicks = nextPass(1);
    ASSERT_GE(clicks, 2u) << "no playback";
    Xdo("key Escape");
    clicks = nextPass(clicks);
    ASSERT_GE(clicks, 3u) << "the playback ended with the window";
    Screenshot("recorder_hidden_playing.png");

    Xdo("mousemove " + std::to_string(kMouseRecordX) + " " + std::to_string(kToolbarY) +
        " click 1 sleep 0.5 mousemove " + std::string(kRecorderTitle));
    std::this_thread::sleep_for(300ms);
    Screenshot("recorder_reopened.png");
    Xdo("key shift+s");
    std::this_thread::sleep_for(500ms);
    const std::size_t stopped = Clicks(LastTitle(*box)).size();
    // Proves that no pass follows: longer than a pass with its pause.
    std::this_thread::sleep_for(7s);
    EXPECT_EQ(Clicks(LastTitle(*box)).size(), stopped) << "the playback went on";
    Screenshot("recorder_stopped.png");
}

// ---- clean memory ----------------------------------------------------------------

// The summed PSS of the processes below the main process: the tab processes and
// the engine's processes they started.
long long TabsPssKiB(pid_t box) {
    auto tree = Lumoba::Platform::OwnProcessTree(box);
    tree.erase(std::remove(tree.begin(), tree.end(), box), tree.end());
    return Lumoba::Platform::SummedPssKiB(tree);
}

TEST_F(PlayToolsTest, CleanMemoryAsksFirstThenReleasesAndSaysHowMuch) {
    auto box = StartBox();
    ASSERT_NO_FATAL_FAILURE(OpenPage(*box, "clicks.html", "clicks n=0 end"));
    std::this_thread::sleep_for(2s);

    // Cancel: nothing is done.
    Click(kCleanMemoryX, kToolbarY);
    std::this_thread::sleep_for(1s);
    Screenshot("clean_memory_question.png");
    Click(kPromptCancelX, kPromptY);
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(ReadFileText(box->log()).find("memory cleaned"), std::string::npos);
    EXPECT_EQ(ReadFileText(box->log()).find("memory released"), std::string::npos);

    const long long before = TabsPssKiB(box->pid());
    Click(kCleanMemoryX, kToolbarY);
    std::this_thread::sleep_for(1s);
    Click(kPromptOkX, kPromptY);
    const auto log = WaitForText(box->log(), "memory cleaned: PSS", 30s);
    ASSERT_TRUE(log) << "no notice";
    EXPECT_NE(log->find("memory released"), std::string::npos) << "no tab released memory";
    std::this_thread::sleep_for(500ms);
    Screenshot("clean_memory_notice.png");
    const long long after = TabsPssKiB(box->pid());
    std::printf("clean memory: tab processes' summed PSS %lld KiB before, %lld KiB after (%+lld)\n",
                before, after, after - before);
    EXPECT_LE(after, before);
}

}  // namespace
