// The download bar of the main window on a real display, fed with the reports a
// tab process sends: rows for downloads, progress, done and failed, the question
// about a page's own download and its answers, dismissing, opening the folder,
// and reports that are ignored.
#include "frame/download_bar.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/bridge_requests.h"
#include "frame/core_main_frame.h"
#include "frame/main_frame.h"
#include "frame/message_receiver.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/settings_table.h"
#include "tests/tabs/fake_web_window.h"
#include "ui/control.h"
#include "tests/tabs/tabs_test_home.h"
#include "tests/support/main_loop_wait.h"

using namespace Lumoba;
using Frame::DownloadBar;
using Testing::FakeWebWindow;
namespace P = Protocol;
namespace fs = std::filesystem;

namespace {

using Testing::RunFor;
using Testing::RunUntil;

// Each test gets a fresh main frame and a tab core whose tab maker creates FakeWebWindow objects
// instead of tab processes. It also gets a download bar wired to the core through hooks. Reports
// reach the frame as copy-data messages, the way a tab process sends them.
class DownloadBarTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string& root = TabsTest::TestHome();
        root_ = root;
        fs::create_directories(root + "/Downloads");
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override {
        // Removing the settings file makes every test start from default settings.
        fs::remove(Utils::SettingsFilePath());
        frame_ = std::make_unique<Frame::CMainFrame>();
        frame_->Create(nullptr, "LumobaBox");
        tabs_ = std::make_unique<Frame::Core_MainFrame>(
            *frame_, frame_->RequireControl("main"),
            [this](const std::string&, int id, Platform::HWND frame) {
                auto window = std::make_unique<FakeWebWindow>();
                const Platform::HWND web = window->hwnd();
                // Kept by tab id, so Decisions can later read what the bar sent to that tab's
                // window.
                windows_[id] = std::move(window);
                // Registered from the main loop, as a tab process's window does.
                struct Job {
                    Platform::HWND frame, web;
                    int id;
                };
                // Registration is deferred to an idle callback, so it runs from the main loop
                // after the maker has returned, like a separate process registering later; the
                // tests therefore wait for IsRegistered.
                g_idle_add(
                    [](gpointer p) -> gboolean {
                        auto* job = static_cast<Job*>(p);
                        Platform::SendMessage(
                            job->frame, P::WM_LUMOBA_REGISTER_TAB, job->web,
                            Platform::MAKELPARAM(static_cast<std::uint16_t>(job->id), 1));
                        delete job;
                        return G_SOURCE_REMOVE;
                    },
                    new Job{frame, web, id});
                return true;
            });
        tabs_->Install();
        Frame::DownloadBarHooks hooks;
        hooks.isRegistered = [this](int id) { return tabs_->IsRegistered(id); };
        hooks.tabWindow = [this](int id) { return tabs_->TabWindow(id); };
        hooks.relayout = [this] { tabs_->LayoutPages(); };
        // Folders are recorded instead of opened, so tests can check what would be opened.
        hooks.openFolder = [this](const std::string& folder) { opened_.push_back(folder); };
        bar_ = std::make_unique<DownloadBar>(*frame_, std::move(hooks));
        bar_->Install();
        frame_->ShowWindow();
        // Tab 0 registers through the idle job above, which needs the main loop running.
        ASSERT_TRUE(RunUntil([&] { return tabs_->IsRegistered(0); }));
        // Read before AddLeftTab, so tab_ is the id the new tab receives.
        tab_ = tabs_->PeekNextOrdinaryId();
        ASSERT_TRUE(tabs_->AddLeftTab("http://a.example/"));
        ASSERT_TRUE(RunUntil([&] { return tabs_->IsRegistered(tab_); }));
    }

    void TearDown() override {
        // The bar and the core were built on *frame_, so they go before it; the fake windows go
        // last. A short run lets queued idle work and destroy events finish before the next test.
        bar_.reset();
        tabs_.reset();
        frame_.reset();
        windows_.clear();
        RunFor(20);
    }

    void Report(Platform::WPARAM code, int tab, const std::string& json) {
        // The tab id travels as the 64-bit number of the copy-data message.
        Platform::SendCopyData(frame_->GetHwnd(), code, static_cast<std::uint64_t>(tab), json);
    }
    void Started(int id, const std::string& name, bool ask = false) {
        Report(P::CD_DOWNLOAD_STARTED, tab_,
               "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name + "\",\"folder\":\"" +
                   Folder() + "\",\"ask\":" + (ask ? "true" : "false") + "}");
    }
    void Progress(int id, std::uint64_t received, std::uint64_t total) {
        Report(P::CD_DOWNLOAD_PROGRESS, tab_,
               "{\"id\":" + std::to_string(id) + ",\"received\":" + std::to_string(received) +
                   ",\"total\":" + std::to_string(total) + "}");
    }
    void Done(int id, bool ok, const std::string& error = "") {
        Report(P::CD_DOWNLOAD_DONE, tab_,
               "{\"id\":" + std::to_string(id) + ",\"ok\":" + (ok ? "true" : "false") +
                   ",\"error\":\"" + error + "\"}");
    }
    void Click(std::size_t row, const char* which) {
        UI::Control* button = bar_->RowButton(row, which);
        ASSERT_NE(button, nullptr);
        frame_->SendNotify(button, UI::NotifyType::kClick);
    }
    // The decisions the tab's window received: (download id, answer).
    std::vector<std::pair<std::uint64_t, std::string>> Decisions() {
        std::vector<std::pair<std::uint64_t, std::string>> out;
        // Only copy-data messages with the decision code count; lParam is the download id and the
        // payload is the answer text.
        for (const auto& m :
             windows_.at(tab_)->Of(Platform::WM_COPYDATA, P::CD_WEB_DOWNLOAD_DECISION))
            out.emplace_back(static_cast<std::uint64_t>(m.lParam), m.payload);
        return out;
    }
    // The height of the rectangle the pages are placed in.
    int PageHeight() const { return frame_->RequireControl("leftWnd").GetPos().Height(); }
    static std::string Folder() { return root_ + "/Downloads"; }

    static std::string root_;
    std::unique_ptr<Frame::CMainFrame> frame_;
    std::unique_ptr<Frame::Core_MainFrame> tabs_;
    std::unique_ptr<DownloadBar> bar_;
    std::map<int, std::unique_ptr<FakeWebWindow>> windows_;
    std::vector<std::string> opened_;
    int tab_ = -1;
};

std::string DownloadBarTest::root_;

TEST_F(DownloadBarTest, ReportsBecomeRowsThatShowProgressAndOutcome) {
    EXPECT_FALSE(bar_->IsShown());
    // The layout settles first, so fullHeight is measured with no bar showing.
    RunFor(100);
    const int fullHeight = PageHeight();
    ASSERT_GT(fullHeight, 100);
    Started(1, "game.zip");
    Started(2, "stream.bin");
    ASSERT_TRUE(bar_->IsShown());
    // The page gives the bar its room.
    const int height = PageHeight();
    // Two rows take at least two row heights from the pages.
    EXPECT_LE(height, fullHeight - 2 * DownloadBar::kRowHeight);

    // 512 KiB of 1 MiB gives 50; the second report's total of 0 means the size is unknown.
    Progress(1, 512 * 1024, 1024 * 1024);
    Progress(2, 3000, 0);
    auto rows = bar_->Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "game.zip");
    EXPECT_EQ(rows[0].phase, DownloadBar::Phase::Running);
    EXPECT_EQ(rows[0].percent, 50);
    EXPECT_NE(rows[0].state.find("50%"), std::string::npos) << rows[0].state;
    EXPECT_EQ(rows[1].percent, -1);  // size unknown: bytes only
    EXPECT_EQ(rows[1].state.find('%'), std::string::npos) << rows[1].state;

    Done(1, true);
    Done(2, false, "the connection closed");
    rows = bar_->Rows();
    EXPECT_EQ(rows[0].phase, DownloadBar::Phase::Done);
    EXPECT_EQ(rows[0].percent, 100);
    EXPECT_EQ(rows[1].phase, DownloadBar::Phase::Failed);
    EXPECT_NE(rows[1].state.find("the connection closed"), std::string::npos);

    // The folder button opens the reported folder.
    Click(0, "folder");
    EXPECT_EQ(opened_, std::vector<std::string>{Folder()});

    // Dismissing finished rows sends nothing to the tab; the bar goes with the last.
    Click(0, "close");
    EXPECT_EQ(bar_->Rows().size(), 1u);
    Click(0, "close");
    EXPECT_FALSE(bar_->IsShown());
    EXPECT_TRUE(Decisions().empty());
    EXPECT_EQ(PageHeight(), fullHeight);
}

TEST_F(DownloadBarTest, QuestionAndDismissAnswerTheTab) {
    struct Case {
        const char* click;
        const char* answer;
        bool rowStays;
    };
    // "save" keeps the row, which then runs; "refuse" and "close" on a question both answer
    // "cancel" and drop the row.
    const Case cases[] = {
        {"save", "save", true},
        {"refuse", "cancel", false},
        {"close", "cancel", false},
    };
    // Each case uses its own id (10, 11, 12), so a decision cannot be mistaken for an earlier
    // case's.
    int id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        // Clearing the window's record leaves only this case's decisions in Decisions.
        windows_.at(tab_)->received.clear();
        Started(id, "auto.bin", true);
        auto rows = bar_->Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].phase, DownloadBar::Phase::Asking);
        EXPECT_TRUE(bar_->RowButton(0, "save")->IsVisible());
        EXPECT_TRUE(bar_->RowButton(0, "refuse")->IsVisible());
        EXPECT_FALSE(bar_->RowButton(0, "folder")->IsVisible());
        Click(0, c.click);
        ASSERT_TRUE(RunUntil([&] { return !Decisions().empty(); }));
        EXPECT_EQ(Decisions().back(), (std::pair<std::uint64_t, std::string>{id, c.answer}));
        EXPECT_EQ(bar_->Rows().size(), c.rowStays ? 1u : 0u);
        if (c.rowStays) {
            EXPECT_EQ(bar_->Rows()[0].phase, DownloadBar::Phase::Running);
            // A running download dismissed is stopped.
            Click(0, "close");
            // Stopping the saved download adds a second decision for the same tab.
            ASSERT_TRUE(RunUntil([&] { return Decisions().size() == 2; }));
            EXPECT_EQ(Decisions().back().second, "cancel");
        }
        ++id;
    }
}

TEST_F(DownloadBarTest, ReportsThatDoNotFitAreIgnored) {
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        const char* what;
        int tab;
        std::string json;
    };
    const Case cases[] = {
        {"unregistered tab", 4242, R"({"id":1,"name":"x","folder":"/","ask":false})"},
        {"not JSON", -2, "not json"},
        {"no id", -2, R"({"name":"x"})"},
        {"negative id", -2, R"({"id":-3,"name":"x"})"},
        {"array", -2, R"([1,2])"},
        {"deep", -2, deep},
        {"too long", -2, R"({"id":1,"name":")" + std::string(20000, 'a') + "\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Report(P::CD_DOWNLOAD_STARTED, c.tab == -2 ? tab_ : c.tab, c.json);
        EXPECT_TRUE(bar_->Rows().empty());
    }
    // Progress and outcome of a download never started change nothing.
    Progress(99, 1, 2);
    Done(99, true);
    EXPECT_TRUE(bar_->Rows().empty());
    EXPECT_FALSE(bar_->IsShown());

    // A name is shown as text, cut to a bounded length and made valid.
    Started(5, std::string(400, 'n') + "\\u0000tail");
    ASSERT_EQ(bar_->Rows().size(), 1u);
    EXPECT_EQ(bar_->Rows()[0].name, std::string(255, 'n'));
    // A folder that is not a folder is not opened.
    Report(P::CD_DOWNLOAD_STARTED, tab_, R"({"id":6,"name":"y","folder":"relative/x"})");
    // Row 5 is still there, so the row for id 6 has index 1.
    Click(1, "folder");
    EXPECT_TRUE(opened_.empty());
}

TEST_F(DownloadBarTest, RowsAreBounded) {
    // Ids 1 to kMaxRows fill the bar with running rows.
    for (int id = 1; id <= static_cast<int>(DownloadBar::kMaxRows); ++id)
        Started(id, "f" + std::to_string(id));
    EXPECT_EQ(bar_->Rows().size(), DownloadBar::kMaxRows);
    // Every row still running: one more is refused.
    Started(100, "extra");
    EXPECT_EQ(bar_->Rows().size(), DownloadBar::kMaxRows);
    // The refused download is answered "cancel" with its own id, 100.
    ASSERT_TRUE(RunUntil([&] { return !Decisions().empty(); }));
    EXPECT_EQ(Decisions().back(), (std::pair<std::uint64_t, std::string>{100, "cancel"}));
    // A finished row makes room for the next.
    Done(2, true);
    Started(101, "next");
    const auto rows = bar_->Rows();
    ASSERT_EQ(rows.size(), DownloadBar::kMaxRows);
    EXPECT_EQ(rows.back().name, "next");
    for (const auto& r : rows) EXPECT_NE(r.id, 2u);
}

TEST_F(DownloadBarTest, RowsOfAClosedTabEndAsFailed) {
    Started(1, "running.bin");
    Started(2, "asked.bin", true);
    ASSERT_TRUE(tabs_->CloseTab(tab_));
    // Closing the tab turns both the running row and the asking row to Failed within 5 s.
    ASSERT_TRUE(RunUntil(
        [&] {
            const auto rows = bar_->Rows();
            return rows.size() == 2 && rows[0].phase == DownloadBar::Phase::Failed &&
                   rows[1].phase == DownloadBar::Phase::Failed;
        },
        5000));
    // A failed question no longer offers to save.
    EXPECT_FALSE(bar_->RowButton(1, "save")->IsVisible());
    // They stay until dismissed.
    Click(0, "close");
    Click(0, "close");
    EXPECT_FALSE(bar_->IsShown());
}

// With LUMOBA_DOWNLOAD_BAR_SHOT set to a file name, the bar with a finished and a
// running download is saved there as a picture of the window.
TEST_F(DownloadBarTest, FinishedAndRunningDownloads) {
    // 48 MiB of 48 MiB and then done, so row 0 is finished.
    Started(1, "dragon-quest-setup.zip");
    Progress(1, 48 * 1024 * 1024, 48 * 1024 * 1024);
    Done(1, true);
    Started(2, "world-map-pack.bin");
    Progress(2, 13 * 1024 * 1024, 37 * 1024 * 1024);
    Started(3, "page-started.exe", true);
    ASSERT_EQ(bar_->Rows().size(), 3u);
    // 13 MiB of 37 MiB is 35.1%, shown as 35.
    EXPECT_EQ(bar_->Rows()[1].percent, 35);
    const char* shot = g_getenv("LUMOBA_DOWNLOAD_BAR_SHOT");
    if (!shot) return;
    // Half a second lets the window draw before it is captured.
    RunFor(500);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(frame_->GetGtkWindow()));
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                   gdk_window_get_height(window));
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, shot, "png", nullptr, nullptr));
    g_object_unref(pixbuf);
}

}  // namespace

namespace {

// The parts of the program own their messages alone: a second owner is refused
// without disturbing the first, and an owner that goes frees its messages.
TEST_F(DownloadBarTest, EachMessageHasOneOwner) {
    // The bridge is the first owner of its messages, as long as `bridge` holds its registrations.
    Frame::BridgeTabs bridgeTabs;
    bridgeTabs.tabWindow = [this](int id) { return tabs_->TabWindow(id); };
    auto bridge = Frame::InstallBridgeRequests(*frame_, std::move(bridgeTabs));

    struct Case {
        const char* what;
        std::function<void()> secondOwner;
    };
    const Case cases[] = {
        {"a second download bar",
         [&] { DownloadBar(*frame_, Frame::DownloadBarHooks{}).Install(); }},
        {"a second bridge", [&] { (void)Frame::InstallBridgeRequests(*frame_, {}); }},
        {"the tab registration",
         [&] {
             (void)frame_->Messages().OnMessage(
                 P::WM_LUMOBA_REGISTER_TAB,
                 [](Platform::WPARAM, Platform::LPARAM) { return Platform::LRESULT{0}; });
         }},
        {"the window's own sign-in",
         [&] {
             (void)frame_->Messages().OnPageCommand(
                 P::CD_LOGIN_SUCCESS,
                 [](std::uint64_t, std::string_view) { return Platform::LRESULT{0}; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every second claim on a message is refused with MessageRegistrationError.
        EXPECT_THROW(c.secondOwner(), Frame::MessageRegistrationError);
    }
    // The first owners still have their reports and clicks.
    Started(1, "a.bin");
    Done(1, true);
    ASSERT_TRUE(RunUntil([&] { return bar_->Rows().size() == 1; }));
    Click(0, "close");
    EXPECT_TRUE(RunUntil([&] { return bar_->Rows().empty(); }));
    // The tab registered during SetUp is still known, so the refused claim on registration left
    // the core alone.
    EXPECT_TRUE(tabs_->IsRegistered(tab_));

    // Owners that go free their messages: they get the declared answers and can
    // be taken by the next owner.
    const auto hwnd = frame_->GetHwnd();
    // With no bar, the report for download 2 has no owner.
    bar_.reset();
    Started(2, "b.bin");
    bar_ = std::make_unique<DownloadBar>(*frame_, Frame::DownloadBarHooks{});
    EXPECT_NO_THROW(bar_->Install());
    // A new bar can install, and it shows no rows, so the report sent between owners was not kept.
    EXPECT_TRUE(bar_->Rows().empty());
    bar_.reset();
    // Releasing the bridge and the core frees their messages.
    bridge = {};
    tabs_.reset();
    // With the core gone, a new-tab report gets the declared answer 1 ("not made").
    EXPECT_EQ(Platform::SendCopyData(hwnd, P::CD_NEW_TAB_ID, static_cast<std::uint64_t>(tab_), ""),
              1);  // "not made"
    // The registration message can be taken again; the answer 42 shows that the new handler is the
    // one that replies.
    const auto again = frame_->Messages().OnMessage(
        P::WM_LUMOBA_REGISTER_TAB,
        [](Platform::WPARAM, Platform::LPARAM) { return Platform::LRESULT{42}; });
    EXPECT_EQ(Platform::SendMessage(hwnd, P::WM_LUMOBA_REGISTER_TAB, 0, 0), 42);
}

}  // namespace
