// The tab manager on a real display, with fake web windows in this process that
// register with message 1225 as a tab process's window does: ids, registration,
// selection and placement, closing rules, locks, reports, navigation, dragging,
// split screen and a page whose process went away.
#include <glib-unix.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialogs/c_status_text_dlg.h"
#include "frame/bridge_requests.h"
#include "frame/c_my_tab.h"
#include "frame/core_main_frame.h"
#include "frame/internal_address.h"
#include "frame/main_frame.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/settings_table.h"
#include "tests/support/main_loop_wait.h"
#include "tests/tabs/fake_web_window.h"
#include "tests/tabs/tabs_test_home.h"
#include "ui/button.h"
#include "ui/container.h"
#include "ui/edit.h"
#include "ui/horizontal_layout.h"

using namespace Lumoba;
using Frame::CMyTab;
using Frame::Core_MainFrame;
using Testing::FakeWebWindow;
namespace P = Protocol;
namespace fs = std::filesystem;

namespace {

using Testing::RunFor;
using Testing::RunUntil;

// Started again with LUMOBA_TABS_TEST_PLUG set, this program is a stand-in tab
// process: it shows a GtkPlug, prints its window id and waits to be killed.
const bool g_plugHelper = [] {
    if (!g_getenv("LUMOBA_TABS_TEST_PLUG")) return false;
    if (!gtk_init_check(nullptr, nullptr)) std::_Exit(2);
    GtkWidget* plug = gtk_plug_new(0);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(label), "<span size='xx-large'>stand-in page</span>");
    gtk_container_add(GTK_CONTAINER(plug), label);
    gtk_widget_show_all(plug);
    std::printf("%lu\n", static_cast<unsigned long>(gtk_plug_get_id(GTK_PLUG(plug))));
    std::fflush(stdout);
    gtk_main();
    std::_Exit(0);
}();

// A helper process with a plug; its pid and the plug's window id.
std::pair<GPid, std::uint64_t> StartPlugProcess() {
    const char* argv[] = {"/proc/self/exe", nullptr};
    gchar** env = g_environ_setenv(g_get_environ(), "LUMOBA_TABS_TEST_PLUG", "1", TRUE);
    GPid pid = 0;
    gint out = -1;
    const gboolean ok =
        g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr,
                                 nullptr, &pid, nullptr, &out, nullptr, nullptr);
    g_strfreev(env);
    if (!ok) return {0, 0};
    char line[64] = {};
    std::size_t n = 0;
    while (n + 1 < sizeof line && read(out, line + n, 1) == 1 && line[n] != '\n') ++n;
    close(out);
    return {pid, std::strtoull(line, nullptr, 10)};
}

// Started with LUMOBA_TABS_TEST_SEND="<frame> <tab> <title>", this program sends
// one title report for the tab and ends.
const bool g_sendHelper = [] {
    const char* job = g_getenv("LUMOBA_TABS_TEST_SEND");
    if (!job) return false;
    unsigned long long frame = 0;
    int tab = 0, used = 0;
    if (std::sscanf(job, "%llu %d %n", &frame, &tab, &used) < 2) std::_Exit(2);
    Platform::SendCopyData(frame, P::CD_TITLE, static_cast<std::uint64_t>(tab), job + used);
    std::_Exit(0);
}();

// Started with LUMOBA_TABS_TEST_TAB="<frame> <tab>", this program is a stand-in
// tab process of its own: it registers a window of its own for the tab, says
// "ready", and then carries out one command per line of stdin, answering "done":
//   title <text>            its tab's title, sent by itself;
//   child <text>            the same, sent by a child process it starts;
//   forge <tab> <text>      a title for another tab;
//   nav <tab>               a navigation state (back available) for a tab;
//   register <tab>          its window registered for another tab.
const bool g_tabHelper = [] {
    const char* job = g_getenv("LUMOBA_TABS_TEST_TAB");
    if (!job) return false;
    unsigned long long frame = 0;
    int tab = 0;
    if (std::sscanf(job, "%llu %d", &frame, &tab) != 2) std::_Exit(2);
    const Platform::HWND self =
        Platform::CreateMessageWindow([](Platform::HWND, Platform::UINT msg, Platform::WPARAM,
                                         Platform::LPARAM) -> Platform::LRESULT {
            if (msg == Platform::WM_CLOSE) std::_Exit(0);
            return 0;
        });
    auto registerFor = [frame, self](int id) {
        Platform::SendMessage(frame, P::WM_LUMOBA_REGISTER_TAB, self,
                              Platform::MAKELPARAM(static_cast<std::uint16_t>(id), 1));
    };
    std::thread([=] {
        registerFor(tab);
        std::printf("ready\n");
        std::fflush(stdout);
        char line[512];
        while (std::fgets(line, sizeof line, stdin)) {
            std::string command(line);
            if (!command.empty() && command.back() == '\n') command.pop_back();
            const auto blank = command.find(' ');
            const std::string verb = command.substr(0, blank);
            const std::string rest = blank == std::string::npos ? "" : command.substr(blank + 1);
            if (verb == "title") {
                Platform::SendCopyData(frame, P::CD_TITLE, static_cast<std::uint64_t>(tab), rest);
            } else if (verb == "child") {
                const std::string sendJob =
                    std::to_string(frame) + " " + std::to_string(tab) + " " + rest;
                gchar** env = g_environ_setenv(g_get_environ(), "LUMOBA_TABS_TEST_SEND",
                                               sendJob.c_str(), TRUE);
                env = g_environ_unsetenv(env, "LUMOBA_TABS_TEST_TAB");
                const char* argv[] = {"/proc/self/exe", nullptr};
                g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr);
                g_strfreev(env);
            } else if (verb == "forge") {
                int other = std::atoi(rest.c_str());
                const std::string text = rest.substr(std::min(rest.size(), rest.find(' ') + 1));
                Platform::SendCopyData(frame, P::CD_TITLE, static_cast<std::uint64_t>(other), text);
            } else if (verb == "nav") {
                Platform::SendMessage(frame, P::WM_LUMOBA_NAV_STATE,
                                      static_cast<Platform::WPARAM>(std::atoi(rest.c_str())),
                                      P::kBackAvailable);
            } else if (verb == "register") {
                registerFor(std::atoi(rest.c_str()));
            }
            std::printf("done\n");
            std::fflush(stdout);
        }
        std::_Exit(0);
    }).detach();
    Platform::RunMessageLoop();
    std::_Exit(0);
}();

// A stand-in tab process (g_tabHelper above) driven line by line.
class TabProcess {
  public:
    TabProcess(Platform::HWND frame, int tab) {
        const std::string job = std::to_string(frame) + " " + std::to_string(tab);
        gchar** env = g_environ_setenv(g_get_environ(), "LUMOBA_TABS_TEST_TAB", job.c_str(), TRUE);
        const char* argv[] = {"/proc/self/exe", nullptr};
        // Not reaped by GLib: the helper stays this process's own child.
        ok_ = g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), env,
                                       G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &in_,
                                       &out_, nullptr, nullptr);
        g_strfreev(env);
        if (ok_) g_unix_set_fd_nonblocking(out_, TRUE, nullptr);
    }
    ~TabProcess() {
        if (!ok_) return;
        ::close(in_);
        ::close(out_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        g_spawn_close_pid(pid_);
    }
    pid_t pid() const { return pid_; }
    // Waits (serving this thread's windows) for the next line the helper prints.
    bool WaitFor(const std::string& word) {
        bool seen = false;
        return RunUntil(
            [&] {
                char c;
                while (!seen && ::read(out_, &c, 1) == 1) {
                    if (c != '\n') {
                        line_.push_back(c);
                        continue;
                    }
                    seen = line_ == word;
                    line_.clear();
                }
                return seen;
            },
            10000);
    }
    // Runs one command and waits until the helper has carried it out.
    bool Do(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return false;
        return WaitFor("done");
    }

  private:
    bool ok_ = false;
    GPid pid_ = 0;
    gint in_ = -1, out_ = -1;
    std::string line_;
};

class TabManagerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        TabsTest::TestHome();
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override { fs::remove(Utils::SettingsFilePath()); }

    // Opens the frame with the tab manager; the home tab registers at once.
    void Open(bool homeStarts = true) {
        failStarts_ = !homeStarts;
        frame_ = std::make_unique<Frame::CMainFrame>();
        frame_->Create(nullptr, "LumobaBox");
        tabs_ = std::make_unique<Core_MainFrame>(
            *frame_, frame_->RequireControl("main"),
            [this](const std::string& url, int id, Platform::HWND frame) {
                return Start(url, id, frame);
            });
        tabs_->SetSmallAccountStarter(
            [this](const std::string& url, int id, Platform::HWND frame, int slot) {
                smallStarts_.push_back({id, slot});
                return Start(url, id, frame);
            });
        tabs_->Install();
        frame_->ShowWindow();
        failStarts_ = false;
        if (homeStarts) {
            ASSERT_TRUE(RunUntil([&] { return tabs_->IsRegistered(0); }));
        }
    }

    void TearDown() override {
        for (GPid pid : plugPids_) {
            kill(pid, SIGKILL);
            g_spawn_close_pid(pid);
        }
        tabs_.reset();
        frame_.reset();
        windows_.clear();
        RunFor(20);
    }

    // The fake "browser process": a window that registers from the main loop.
    bool Start(const std::string& url, int id, Platform::HWND frame) {
        if (failStarts_) return false;
        starts_.push_back({id, url});
        auto window = std::make_unique<FakeWebWindow>();
        if (plugXid_) window->SetPlug(std::exchange(plugXid_, 0));
        const Platform::HWND web = window->hwnd();
        windows_[id].push_back(std::move(window));
        if (!autoRegister_) return true;
        const int select = id == 1 ? 0 : 1;
        Register(frame, web, id, select);
        return true;
    }

    void Register(Platform::HWND frame, Platform::HWND web, int id, int select) {
        struct Job {
            Platform::HWND frame, web;
            int id, select;
        };
        g_idle_add(
            [](gpointer p) -> gboolean {
                auto* job = static_cast<Job*>(p);
                Platform::SendMessage(
                    job->frame, P::WM_LUMOBA_REGISTER_TAB, job->web,
                    Platform::MAKELPARAM(static_cast<std::uint16_t>(job->id),
                                         static_cast<std::uint16_t>(job->select)));
                delete job;
                return G_SOURCE_REMOVE;
            },
            new Job{frame, web, id, select});
    }

    // Opens an ordinary tab and waits for its registration; its id.
    int OpenTab(const std::string& url = "http://a.example/") {
        const int id = tabs_->PeekNextOrdinaryId();
        EXPECT_TRUE(tabs_->AddLeftTab(url));
        EXPECT_TRUE(RunUntil([&] { return tabs_->IsRegistered(id); }));
        return id;
    }

    FakeWebWindow& Window(int id) { return *windows_.at(id).back(); }

    Platform::LRESULT Page(Platform::WPARAM code, int tab, const std::string& text = {}) {
        return Platform::SendCopyData(frame_->GetHwnd(), code, static_cast<std::uint64_t>(tab),
                                      text);
    }

    std::string AddressBar() { return frame_->RequireControl<UI::Edit>("editAddress1").GetText(); }

    std::unique_ptr<Frame::CMainFrame> frame_;
    std::unique_ptr<Core_MainFrame> tabs_;
    std::map<int, std::vector<std::unique_ptr<FakeWebWindow>>> windows_;
    std::vector<std::pair<int, std::string>> starts_;
    std::vector<std::pair<int, int>> smallStarts_;  // tab id, session slot
    bool failStarts_ = false;
    bool autoRegister_ = true;
    std::uint64_t plugXid_ = 0;  // the page of the next started window
    std::vector<GPid> plugPids_;

    // The next started window shows its page in a plug of a helper process.
    GPid UsePlug() {
        const auto [pid, xid] = StartPlugProcess();
        EXPECT_NE(xid, 0u);
        plugXid_ = xid;
        plugPids_.push_back(pid);
        return pid;
    }
};

// ---- ids, start and registration -------------------------------------------------------

TEST_F(TabManagerTest, HomeTabStartsFirstAndOrdinaryIdsAreNeverReused) {
    Open();
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].first, 0);
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0}));
    EXPECT_EQ(tabs_->CurrentTab(), 0);

    const int first = OpenTab();
    EXPECT_EQ(first, 6);
    EXPECT_TRUE(tabs_->CloseTab(first));
    EXPECT_EQ(OpenTab(), 7);
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, 7}));
}

TEST_F(TabManagerTest, NoHomeButtonWhenTheHomeProcessDoesNotStart) {
    Open(/*homeStarts=*/false);
    EXPECT_TRUE(tabs_->StripIds(false).empty());
    EXPECT_EQ(frame_->RequireControl<UI::Container>("leftTab").GetCount(), 1);  // the "+"
}

TEST_F(TabManagerTest, RegistrationSendsTheHotKeyTableAndShowsOnlyTheSelectedPage) {
    UsePlug();
    Open();
    auto tables = Window(0).Of(Platform::WM_COPYDATA, P::CD_WEB_HOTKEY_TABLE);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].payload.front(), '[');
    // Placed over the page area (copy-data 1234 with a 16-byte rectangle).
    auto places = Window(0).Of(Platform::WM_COPYDATA, P::CD_WEB_PLACE);
    ASSERT_FALSE(places.empty());
    ASSERT_EQ(places.back().payload.size(), 16u);

    const int tab = OpenTab();
    EXPECT_EQ(tabs_->CurrentTab(), tab);
    // The home page was told to give up the focus, the new one to take it.
    auto homeFocus = Window(0).Of(P::WM_LUMOBA_WEB_FOCUS);
    ASSERT_FALSE(homeFocus.empty());
    EXPECT_EQ(homeFocus.back().lParam, 0);
    EXPECT_EQ(Window(tab).Of(P::WM_LUMOBA_WEB_FOCUS).back().lParam, 1);
    EXPECT_TRUE(tabs_->FindButton(tab)->IsActive());
    EXPECT_FALSE(tabs_->FindButton(0)->IsActive());
}

TEST_F(TabManagerTest, RegistrationWithoutSelectFlagStaysInTheBackground) {
    Open();
    autoRegister_ = false;
    const int id = tabs_->PeekNextOrdinaryId();
    tabs_->AddLeftTab("http://b.example/");
    Register(frame_->GetHwnd(), Window(id).hwnd(), id, 0);
    ASSERT_TRUE(RunUntil([&] { return tabs_->IsRegistered(id); }));
    EXPECT_EQ(tabs_->CurrentTab(), 0);
}

TEST_F(TabManagerTest, RegistrationForAClosedButtonClosesTheNewWindow) {
    Open();
    autoRegister_ = false;
    const int id = tabs_->PeekNextOrdinaryId();
    tabs_->AddLeftTab("http://c.example/");
    ASSERT_TRUE(tabs_->CloseTab(id));  // closed before its window registers
    FakeWebWindow& late = Window(id);
    Register(frame_->GetHwnd(), late.hwnd(), id, 1);
    ASSERT_TRUE(RunUntil([&] { return !late.Of(Platform::WM_CLOSE).empty(); }));
    EXPECT_FALSE(tabs_->IsRegistered(id));
}

TEST_F(TabManagerTest, BadRegistrationsAreIgnored) {
    Open();
    FakeWebWindow stray;
    // A negative id, no window, an id without a button.
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_REGISTER_TAB, stray.hwnd(),
                          Platform::MAKELPARAM(0xFFFF, 1));
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_REGISTER_TAB, 0,
                          Platform::MAKELPARAM(6, 1));
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_REGISTER_TAB, stray.hwnd(),
                          Platform::MAKELPARAM(4000, 1));
    EXPECT_EQ(tabs_->RegisteredIds(), std::vector<int>({0}));
    RunFor(50);                                          // WM_CLOSE is posted
    EXPECT_EQ(stray.Of(Platform::WM_CLOSE).size(), 1u);  // the one without a button
}

// ---- closing and locking ---------------------------------------------------------------------

TEST_F(TabManagerTest, ClosingSendsWmCloseAndSelectsThePreviousTab) {
    Open();
    const int a = OpenTab();
    const int b = OpenTab();
    ASSERT_EQ(tabs_->CurrentTab(), b);
    // The close button's click, as the main window receives it.
    frame_->SendNotify(tabs_->FindButton(b)->GetCloseButton(), UI::NotifyType::kClick);
    EXPECT_FALSE(tabs_->IsRegistered(b));
    RunFor(50);
    EXPECT_EQ(Window(b).Of(Platform::WM_CLOSE).size(), 1u);
    EXPECT_EQ(tabs_->CurrentTab(), a);
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, a}));
}

TEST_F(TabManagerTest, HomeAndLockedTabsRefuseToClose) {
    Open();
    const int a = OpenTab();
    EXPECT_FALSE(tabs_->CloseTab(0));
    tabs_->ToggleTabLock(-1);  // the current tab, a
    EXPECT_TRUE(tabs_->FindButton(a)->IsLocked());
    EXPECT_FALSE(tabs_->FindButton(a)->GetCloseButton()->IsOwnVisible());
    EXPECT_FALSE(tabs_->CloseTab(a));
    EXPECT_TRUE(tabs_->IsRegistered(a));
    EXPECT_TRUE(Window(a).Of(Platform::WM_CLOSE).empty());
    tabs_->ToggleTabLock(a);
    EXPECT_TRUE(tabs_->CloseTab(a));
}

TEST_F(TabManagerTest, LockAllAndCloseOthersKeepLockedTabs) {
    Open();
    const int a = OpenTab();
    const int b = OpenTab();
    const int c = OpenTab();
    auto actions = tabs_->MenuActions();
    actions.lockAll(a);
    EXPECT_TRUE(tabs_->FindButton(b)->IsLocked() && tabs_->FindButton(c)->IsLocked());
    actions.unlockAll(a);
    actions.toggleLock(b);
    actions.closeOtherTabs(a);
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, a, b}));
    EXPECT_EQ(tabs_->CurrentTab(), a);
    EXPECT_FALSE(tabs_->IsRegistered(c));
}

TEST_F(TabManagerTest, SmallAccountsOpenTheTabsAddressInTheLowestFreeSlot) {
    Open();
    const int a = OpenTab("http://game.example/s1");
    Page(P::CD_DOCUMENT_COMPLETE, a, "http://game.example/s1?x=1");
    auto openSmall = [&] {
        const int id = tabs_->PeekNextOrdinaryId();
        EXPECT_TRUE(tabs_->OpenSmallAccount());
        EXPECT_TRUE(RunUntil([&] { return tabs_->IsRegistered(id); }));
        return id;
    };
    const int s1 = openSmall();
    ASSERT_EQ(smallStarts_, (std::vector<std::pair<int, int>>{{s1, 1}}));
    EXPECT_EQ(starts_.back(), std::make_pair(s1, std::string("http://game.example/s1?x=1")));
    EXPECT_EQ(tabs_->CurrentTab(), s1);
    // From a small account's tab: the next slot, the same address.
    const int s2 = openSmall();
    EXPECT_EQ(smallStarts_.back(), std::make_pair(s2, 2));
    EXPECT_EQ(starts_.back().second, "http://game.example/s1?x=1");
    EXPECT_EQ(tabs_->FindButton(s1)->GetSessionMark(), "小1");
    EXPECT_EQ(tabs_->FindButton(s2)->GetSessionMark(), "小2");
    EXPECT_EQ(tabs_->FindButton(a)->GetSessionMark(), "");
    EXPECT_EQ(tabs_->FindButton(a)->GetSessionSlot(), 0);

    // Ordinary tabs keep the shared session; a closed slot is the next one taken.
    const int plain = OpenTab("http://plain.example/");
    EXPECT_EQ(tabs_->FindButton(plain)->GetSessionSlot(), 0);
    EXPECT_EQ(smallStarts_.size(), 2u);
    ASSERT_TRUE(tabs_->CloseTab(s1));
    EXPECT_EQ(tabs_->SessionSlotsInUse(), std::vector<int>({2}));
    tabs_->SelectTab(a);
    const int again = openSmall();
    EXPECT_EQ(smallStarts_.back(), std::make_pair(again, 1));
    EXPECT_EQ(tabs_->FindButton(again)->GetSessionMark(), "小1");

    // A window a small account's page opens lives in its process: the same slot.
    const auto popup = static_cast<int>(Page(P::CD_NEW_TAB_ID, again));
    ASSERT_GT(popup, again);
    EXPECT_EQ(tabs_->FindButton(popup)->GetSessionSlot(), 1);
    EXPECT_EQ(smallStarts_.size(), 3u);  // no process started for it
}

TEST_F(TabManagerTest, SmallAccountOfATabWithoutAddressOpensTheHomePage) {
    Open();
    const std::string home = starts_.front().second;
    ASSERT_FALSE(home.empty());
    // Home is current: the home page, in the left strip.
    ASSERT_TRUE(tabs_->OpenSmallAccount());
    ASSERT_EQ(smallStarts_.size(), 1u);
    EXPECT_EQ(starts_.back(), std::make_pair(smallStarts_[0].first, home));
    EXPECT_FALSE(tabs_->FindButton(smallStarts_[0].first)->IsRight());
    // A blank tab has no address of its own either.
    const int blank = OpenTab("about:blank");
    ASSERT_TRUE(tabs_->OpenSmallAccount(blank));
    EXPECT_EQ(starts_.back().second, home);
    EXPECT_EQ(smallStarts_.back().second, 2);
}

TEST_F(TabManagerTest, SmallAccountsAreBoundedAndARefusedOneStartsNothing) {
    Open();
    const int a = OpenTab("http://game.example/");
    for (int slot = 1; slot <= 9; ++slot) ASSERT_TRUE(tabs_->OpenSmallAccount(a)) << slot;
    const auto ids = tabs_->StripIds(false);
    const std::size_t starts = starts_.size();
    EXPECT_FALSE(tabs_->OpenSmallAccount(a));
    EXPECT_EQ(starts_.size(), starts);
    EXPECT_EQ(tabs_->StripIds(false), ids);
    EXPECT_EQ(tabs_->SessionSlotsInUse(), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(TabManagerTest, AGoneSmallAccountPageReloadsInItsOwnSlot) {
    Open();
    const int a = OpenTab("http://game.example/");
    Page(P::CD_DOCUMENT_COMPLETE, a, "http://game.example/");
    const GPid pid = UsePlug();
    const int small = tabs_->PeekNextOrdinaryId();
    ASSERT_TRUE(tabs_->OpenSmallAccount(a));
    ASSERT_TRUE(RunUntil([&] { return tabs_->IsRegistered(small); }));
    RunFor(200);
    kill(pid, SIGKILL);
    ASSERT_TRUE(RunUntil([&] { return tabs_->IsPageGone(small); }, 5000));
    ASSERT_TRUE(tabs_->ReloadGonePage(small));
    EXPECT_EQ(smallStarts_, (std::vector<std::pair<int, int>>{{small, 1}, {small, 1}}));
    EXPECT_EQ(starts_.back(), std::make_pair(small, std::string("http://game.example/")));
}

TEST_F(TabManagerTest, CloseAllTabsClosesEveryWindow) {
    Open();
    const int a = OpenTab();
    tabs_->CloseAllTabs();
    EXPECT_TRUE(tabs_->RegisteredIds().empty());
    RunFor(50);
    EXPECT_EQ(Window(0).Of(Platform::WM_CLOSE).size(), 1u);
    EXPECT_EQ(Window(a).Of(Platform::WM_CLOSE).size(), 1u);
}

// ---- reports of the tab processes --------------------------------------------------------

TEST_F(TabManagerTest, ReportsReachTheButtonAndTheToolbar) {
    Open();
    const int a = OpenTab();
    Page(P::CD_TITLE, a, "A <b>game</b>");
    EXPECT_EQ(tabs_->FindButton(a)->GetTitle(), "A <b>game</b>");
    // The label draws each title as itself: no entity, no tag resolved or added.
    for (const std::string title : {"Q&A \"x\" <b>", "a &amp; b", "<c #FF0000>red</c>", "it's"}) {
        Page(P::CD_TITLE, a, title);
        EXPECT_EQ(tabs_->FindButton(a)->GetDrawnTitle(), title);
        EXPECT_EQ(tabs_->FindButton(a)->GetTitle(), title);
    }
    Page(P::CD_LOADING_STARTED, a);
    EXPECT_TRUE(tabs_->FindButton(a)->IsLoading());
    EXPECT_TRUE(frame_->RequireControl("btnStop").IsOwnVisible());
    Page(P::CD_ADDRESS, a, "http://a.example/next");
    EXPECT_EQ(AddressBar(), "http://a.example/next");
    Page(P::CD_LOADING_FINISHED, a);
    EXPECT_FALSE(tabs_->FindButton(a)->IsLoading());
    EXPECT_TRUE(frame_->RequireControl("btnRefresh").IsOwnVisible());
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_NAV_STATE, a, P::kBackAvailable);
    EXPECT_TRUE(frame_->RequireControl("btnGoBack").IsEnabled());
    EXPECT_FALSE(frame_->RequireControl("btnGoForward").IsEnabled());
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_NAV_STATE, a, P::kForwardAvailable);
    EXPECT_TRUE(frame_->RequireControl("btnGoForward").IsEnabled());
    // The home tab shows its internal address whatever page it loaded.
    Page(P::CD_DOCUMENT_COMPLETE, 0, "http://127.0.0.1:1/portlets");
    tabs_->SelectTab(0);
    EXPECT_EQ(AddressBar(), "lumoba://home");
    EXPECT_FALSE(frame_->RequireControl("btnGoBack").IsEnabled());
}

// A pointer event of the left button at `pt` of the frame's surface, as the
// display would deliver it (press, motion with the button held, or release).
void MouseAt(GtkWidget* surface, GdkEventType type, UI::Point pt) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkEvent* ev = gdk_event_new(type);
    GdkWindow* window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(surface)));
    if (type == GDK_MOTION_NOTIFY) {
        ev->motion.window = window;
        ev->motion.x = pt.x;
        ev->motion.y = pt.y;
        ev->motion.state = GDK_BUTTON1_MASK;
        ev->motion.time = GDK_CURRENT_TIME;
    } else {
        ev->button.window = window;
        ev->button.button = 1;
        ev->button.x = pt.x;
        ev->button.y = pt.y;
        ev->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(ev, gdk_seat_get_pointer(seat));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
}

void PressAt(GtkWidget* surface, UI::Point pt) {
    MouseAt(surface, GDK_BUTTON_PRESS, pt);
    MouseAt(surface, GDK_BUTTON_RELEASE, pt);
}

TEST_F(TabManagerTest, AddressBarFollowsTheTabAfterFocusKeyAndKeepsTypedText) {
    Open();
    const int a = OpenTab();
    Page(P::CD_ADDRESS, a, "http://a.example/one");
    ASSERT_EQ(tabs_->CurrentTab(), a);
    auto& address = frame_->RequireControl<UI::Edit>("editAddress1");
    GtkEntry* entry = address.GetEntry();
    ASSERT_NE(entry, nullptr);

    // Alt+D marks the bar: the tab's own reports leave it alone...
    GdkEventKey altD{};
    altD.type = GDK_KEY_PRESS;
    altD.keyval = GDK_KEY_d;
    altD.state = GDK_MOD1_MASK;
    EXPECT_TRUE(frame_->PreTranslateKey(&altD));
    EXPECT_TRUE(frame_->IsAddressBarEditing());
    Page(P::CD_ADDRESS, a, "http://a.example/two");
    EXPECT_EQ(AddressBar(), "http://a.example/one");
    // ...until a press on another tab, which shows that tab's address.
    const UI::Rect home = tabs_->FindButton(0)->GetPos();
    PressAt(frame_->GetSurface(), {(home.left + home.right) / 2, (home.top + home.bottom) / 2});
    EXPECT_EQ(tabs_->CurrentTab(), 0);
    EXPECT_FALSE(frame_->IsAddressBarEditing());
    EXPECT_EQ(AddressBar(), "lumoba://home");
    tabs_->SelectTab(a);
    EXPECT_EQ(AddressBar(), "http://a.example/two");
    // A press anywhere else in the window clears the mark too.
    EXPECT_TRUE(frame_->PreTranslateKey(&altD));
    const UI::Rect row = frame_->RequireControl("splitHead").GetPos();
    PressAt(frame_->GetSurface(), {row.right - 2, (row.top + row.bottom) / 2});
    EXPECT_EQ(tabs_->CurrentTab(), a);
    EXPECT_FALSE(frame_->IsAddressBarEditing());
    Page(P::CD_ADDRESS, a, "http://a.example/two-b");
    EXPECT_EQ(AddressBar(), "http://a.example/two-b");

    // Text the user types stays while the bar has the focus.
    frame_->SetFocus(&address);
    gtk_entry_set_text(entry, "typed by the user");
    for (const char* report : {"http://a.example/three", "http://a.example/four"}) {
        Page(P::CD_ADDRESS, a, report);
        Page(P::CD_DOCUMENT_COMPLETE, a, report);
        EXPECT_EQ(AddressBar(), "typed by the user") << report;
    }
    // Once the focus is elsewhere, or another tab is shown, reports show again.
    frame_->SetFocus(nullptr);
    Page(P::CD_ADDRESS, a, "http://a.example/five");
    EXPECT_EQ(AddressBar(), "http://a.example/five");
    frame_->SetFocus(&address);
    gtk_entry_set_text(entry, "typed again");
    tabs_->SelectTab(0);
    EXPECT_EQ(AddressBar(), "lumoba://home");
}

// The separator between the split pages is dragged with the pointer; both rows
// move by the same amount, and one page again takes the whole width.
TEST_F(TabManagerTest, SplitSeparatorIsDraggedWithThePointer) {
    Open();
    auto& head = frame_->RequireControl<UI::HorizontalLayout>("splitHead");
    auto& body = frame_->RequireControl<UI::HorizontalLayout>("splitBody");
    EXPECT_TRUE(body.GetThumbRect().IsEmpty());  // one page: nothing to drag
    EXPECT_TRUE(head.GetThumbRect().IsEmpty());
    const int fullRight = body.GetPos().right;
    const UI::Control& leftPage = frame_->RequireControl("leftWnd");
    EXPECT_EQ(leftPage.GetPos().right, fullRight);  // no strip kept free
    tabs_->ToggleSplitScreen();
    frame_->LayoutNow();
    const UI::Rect thumb = body.GetThumbRect();
    ASSERT_FALSE(thumb.IsEmpty());
    ASSERT_EQ(thumb.Width(), 4);
    EXPECT_EQ(leftPage.GetPos().right, thumb.left);  // the page leaves the handle free
    const int headRight = head.GetPos().right, bodyRight = body.GetPos().right;
    const UI::Point press{thumb.left + 2, (thumb.top + thumb.bottom) / 2};
    GtkWidget* surface = frame_->GetSurface();
    MouseAt(surface, GDK_BUTTON_PRESS, press);
    ASSERT_TRUE(body.IsDraggingSeparator());
    for (int dx : {-20, -60}) MouseAt(surface, GDK_MOTION_NOTIFY, {press.x + dx, press.y});
    MouseAt(surface, GDK_BUTTON_RELEASE, {press.x - 60, press.y});
    frame_->LayoutNow();
    EXPECT_FALSE(body.IsDraggingSeparator());
    EXPECT_EQ(body.GetPos().right, bodyRight - 60);
    EXPECT_EQ(head.GetPos().right, headRight - 60);

    tabs_->ToggleSplitScreen();
    frame_->LayoutNow();
    EXPECT_EQ(body.GetPos().right, fullRight);
    EXPECT_EQ(leftPage.GetPos().right, fullRight);
}

TEST_F(TabManagerTest, MuteReachesEveryTabAndTabsOpenedWhileMuted) {
    Open();
    const int a = OpenTab();
    auto muteValues = [&](int id) {
        std::vector<Platform::LPARAM> values;
        for (const auto& m : Window(id).Of(P::WM_LUMOBA_WEB_MUTE)) values.push_back(m.lParam);
        return values;
    };
    using V = std::vector<Platform::LPARAM>;
    EXPECT_EQ(muteValues(a), V{});  // not muted: a new tab is left alone
    frame_->FindControl("scMute")->Activate();
    ASSERT_TRUE(frame_->IsMuted());
    RunFor(50);
    EXPECT_EQ(muteValues(0), V{1});
    EXPECT_EQ(muteValues(a), V{1});
    const int b = OpenTab("http://b.example/");
    RunFor(50);
    EXPECT_EQ(muteValues(b), V{1});
    frame_->FindControl("scMute")->Activate();
    RunFor(50);
    for (int id : {0, a, b}) EXPECT_EQ(muteValues(id).back(), 0) << id;
}

// The status bar belongs to the current tab: another tab's progress and text do
// not reach it, and a switch forgets the previous tab's (whose end would never
// arrive).
TEST_F(TabManagerTest, StatusBarFollowsTheCurrentTab) {
    Open();
    const int a = OpenTab();
    auto& bar = Dialog::CStatusTextDlg::Instance();
    auto progress = [&](int tab, int value) {
        Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_PROGRESS,
                              static_cast<Platform::WPARAM>(tab),
                              Platform::MAKELPARAM(static_cast<std::uint16_t>(value), 100));
    };
    progress(a, 30);
    Page(P::CD_STATUS_TEXT, a, "http://a.example/link");
    EXPECT_TRUE(bar.IsProgressShown());
    EXPECT_TRUE(bar.IsWindowVisible());
    tabs_->SelectTab(0);
    EXPECT_FALSE(bar.IsProgressShown());
    EXPECT_FALSE(bar.IsWindowVisible());
    progress(a, 60);  // not the current tab
    Page(P::CD_STATUS_TEXT, a, "http://a.example/other");
    EXPECT_FALSE(bar.IsWindowVisible());
    progress(0, 60);
    EXPECT_TRUE(bar.IsProgressShown());
}

TEST_F(TabManagerTest, IconReportsLoadImagesAndRefuseOtherFiles) {
    Open();
    const int a = OpenTab();
    const fs::path dir = fs::temp_directory_path() / "lumoba-tabs-icons";
    fs::create_directories(dir);
    const std::string png = (dir / "good.png").string();
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    gdk_pixbuf_fill(pixbuf, 0xFF0000FF);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    std::ofstream(dir / "bad.ico") << "not an icon";

    Page(P::CD_ICON, a, png);
    EXPECT_EQ(tabs_->FindButton(a)->GetIconFile(), png);
    for (const std::string& bad : {(dir / "bad.ico").string(), std::string("relative.png"),
                                   (dir / "missing.png").string(), dir.string()}) {
        Page(P::CD_ICON, a, bad);
        EXPECT_EQ(tabs_->FindButton(a)->GetIconFile(), "") << bad;
    }
    Page(P::CD_ICON, a, png);
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_NO_ICON, a, 0);
    EXPECT_EQ(tabs_->FindButton(a)->GetIconFile(), "");
    fs::remove_all(dir);
}

TEST_F(TabManagerTest, ReportsForUnknownTabsAndMalformedPayloadsAreDropped) {
    Open();
    const int a = OpenTab();
    Page(P::CD_TITLE, a, "kept");
    for (int unknown : {5, 999, -1}) {
        Page(P::CD_TITLE, unknown, "x");
        Page(P::CD_ADDRESS, unknown, "http://x/");
        Page(P::CD_ICON, unknown, "/etc/passwd");
        Page(P::CD_LOADING_STARTED, unknown);
        Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_NAV_STATE,
                              static_cast<Platform::WPARAM>(unknown), P::kBackAvailable);
        EXPECT_EQ(Page(P::CD_NEW_TAB_ID, unknown), 1);
    }
    // Not UTF-8, embedded NUL, a huge title, an unknown state code.
    Page(P::CD_TITLE, a, std::string("ok\xff\xfe", 4));
    EXPECT_EQ(tabs_->FindButton(a)->GetTitle(), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
    Page(P::CD_TITLE, a, std::string("cut\0rest", 8));
    EXPECT_EQ(tabs_->FindButton(a)->GetTitle(), "cut");
    Page(P::CD_TITLE, a, std::string(100000, 'x'));
    EXPECT_EQ(tabs_->FindButton(a)->GetTitle().size(), 1024u);
    Platform::SendMessage(frame_->GetHwnd(), P::WM_LUMOBA_NAV_STATE, a, 77);
    EXPECT_FALSE(frame_->RequireControl("btnGoBack").IsEnabled());
    EXPECT_EQ(tabs_->RegisteredIds(), std::vector<int>({0, a}));
}

TEST_F(TabManagerTest, NewWindowRequestsOfPages) {
    Open();
    const int a = OpenTab();
    // 1005: a button without process after the opener; the page registers later.
    const auto id = Page(P::CD_NEW_TAB_ID, a);
    EXPECT_EQ(id, a + 1);
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, a, static_cast<int>(id)}));
    EXPECT_EQ(starts_.size(), 2u);  // no process started for it
    // 1003 (from an internal page): a new tab with its own process.
    Page(P::CD_OPEN_IN_NEW_TAB, 0, "http://new.example/");
    ASSERT_EQ(starts_.size(), 3u);
    EXPECT_EQ(starts_.back().second, "http://new.example/");
    // Addresses a page may not open start nothing.
    for (const char* refused :
         {"file:///etc/passwd", "FILE:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "",
          "http://x/\n", "http://x/\x01y", "view-source:http://x/"}) {
        SCOPED_TRACE(refused);
        Page(P::CD_OPEN_IN_NEW_TAB, 0, refused);
        EXPECT_EQ(starts_.size(), 3u);
    }
}

// ---- pop-ups and the tab limit ---------------------------------------------------------

namespace {

fs::path PopupSitesFile() {
    return fs::path(TabsTest::TestHome()) / "data/Lumoba/popup-sites.json";
}

// The last list of allowed sites a tab's window was sent.
std::string SitesSentTo(const Testing::FakeWebWindow& w) {
    const auto sent = w.Of(Platform::WM_COPYDATA, P::CD_WEB_POPUP_SITES);
    return sent.empty() ? std::string("(none)") : sent.back().payload;
}

// The visible windows of a skinned class.
std::vector<UI::WindowImplBase*> ShownWindows(const std::string& className) {
    std::vector<UI::WindowImplBase*> shown;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        auto* w = UI::WindowImplBase::FromGtkWindow(GTK_WINDOW(l->data));
        if (w && w->GetWindowClassName() == className && w->IsWindowVisible()) shown.push_back(w);
    }
    g_list_free(all);
    return shown;
}
int VisibleWindows(const std::string& className) {
    return static_cast<int>(ShownWindows(className).size());
}

}  // namespace

TEST_F(TabManagerTest, RefusedPopupsShowTheBarWithTheirTabAndAllowingRemembersTheSite) {
    fs::remove(PopupSitesFile());
    Open();
    const int a = OpenTab("http://games.example/play");
    UI::Control& bar = frame_->RequireControl("popupBlockedLayout");
    EXPECT_FALSE(bar.IsOwnVisible());
    EXPECT_EQ(SitesSentTo(Window(a)), "[]");

    // Reports that are not {site, count} of a registered tab change nothing.
    std::vector<std::string> bad = {"", "not json", "[1]"};
    for (const char* json :
         {R"({"site":"http://games.example"})", R"({"site":"javascript:void 0","count":1})",
          R"({"site":"http://games.example/play","count":1})",
          R"({"site":"http://games.example","count":0})",
          R"({"site":"http://games.example","count":-3})", R"({"site":7,"count":1})"})
        bad.push_back(json);
    bad.push_back(std::string(5000, ' ') + R"({"site":"","count":1})");
    for (const std::string& payload : bad) {
        SCOPED_TRACE(payload.substr(0, 60));
        Page(P::CD_POPUP_BLOCKED, a, payload);
        EXPECT_FALSE(bar.IsOwnVisible());
    }
    Page(P::CD_POPUP_BLOCKED, 999, R"({"site":"http://games.example","count":3})");
    EXPECT_FALSE(bar.IsOwnVisible());

    Page(P::CD_POPUP_BLOCKED, a, R"({"site":"http://games.example","count":39})");
    Page(P::CD_POPUP_BLOCKED, a, R"({"site":"http://games.example","count":1})");
    ASSERT_TRUE(bar.IsOwnVisible());
    EXPECT_EQ(tabs_->Popups().Text(), "已阻止此网页打开 40 个弹出窗口（http://games.example）");
    EXPECT_TRUE(frame_->RequireControl("popupAllowBtn").IsOwnVisible());
    // Shown only while its tab is the current one.
    tabs_->SelectTab(0);
    EXPECT_FALSE(bar.IsOwnVisible());
    tabs_->SelectTab(a);
    EXPECT_TRUE(bar.IsOwnVisible());
    if (const char* dir = g_getenv("LUMOBA_E2E_SHOTS")) {
        RunFor(300);
        std::system(
            ("import -window root " + std::string(dir) + "/popups_blocked_bar.png").c_str());
    }

    // "允许": the site is kept in a private file and sent to every tab.
    frame_->SendNotify(&frame_->RequireControl("popupAllowBtn"), UI::NotifyType::kClick);
    EXPECT_FALSE(bar.IsOwnVisible());
    EXPECT_FALSE(tabs_->Popups().EntryOf(a));
    const std::string list = R"(["http://games.example"])";
    EXPECT_EQ(SitesSentTo(Window(a)), list);
    std::ifstream in(PopupSitesFile());
    std::string stored;
    std::getline(in, stored);
    EXPECT_EQ(stored, list);
    EXPECT_EQ(fs::status(PopupSitesFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A tab that registers later is told at once; so is every tab of the next start.
    const int b = OpenTab("http://other.example/");
    EXPECT_EQ(SitesSentTo(Window(b)), list);
    tabs_.reset();
    frame_.reset();
    windows_.clear();
    Open();
    EXPECT_EQ(SitesSentTo(Window(0)), list);
}

TEST_F(TabManagerTest, APopupEntryGoesWhenDismissedClosedOrItsTabLeavesTheSite) {
    Open();
    const int a = OpenTab("http://games.example/play");
    UI::Control& bar = frame_->RequireControl("popupBlockedLayout");
    const std::string report = R"({"site":"http://games.example","count":2})";

    Page(P::CD_POPUP_BLOCKED, a, report);
    ASSERT_TRUE(bar.IsOwnVisible());
    frame_->SendNotify(&frame_->RequireControl("popupCloseBtn"), UI::NotifyType::kClick);
    EXPECT_FALSE(bar.IsOwnVisible());
    EXPECT_FALSE(tabs_->Popups().EntryOf(a));

    // Another page of the same site keeps it; a page of another site does not.
    Page(P::CD_POPUP_BLOCKED, a, report);
    Page(P::CD_DOCUMENT_COMPLETE, a, "http://games.example/other");
    EXPECT_TRUE(bar.IsOwnVisible());
    Page(P::CD_ADDRESS, a, "http://elsewhere.example/");
    EXPECT_FALSE(bar.IsOwnVisible());
    EXPECT_FALSE(tabs_->Popups().EntryOf(a));

    // A page without a web address cannot be allowed: no button for it.
    Page(P::CD_POPUP_BLOCKED, a, R"({"site":"","count":1})");
    ASSERT_TRUE(bar.IsOwnVisible());
    EXPECT_FALSE(frame_->RequireControl("popupAllowBtn").IsOwnVisible());
    ASSERT_TRUE(tabs_->CloseTab(a));
    EXPECT_FALSE(bar.IsOwnVisible());
    EXPECT_FALSE(tabs_->Popups().EntryOf(a));
}

TEST_F(TabManagerTest, NewWindowsOfOneTabAreBoundedInTheMainWindow) {
    Open();
    const int a = OpenTab();
    const int b = OpenTab();
    // Forty requests at once from one tab's pages: only the burst gets buttons.
    int made = 0;
    for (int i = 0; i < 40; ++i) made += Page(P::CD_NEW_TAB_ID, a) > 5 ? 1 : 0;
    EXPECT_EQ(made, Frame::NewWindowLimit::kBurst);
    EXPECT_EQ(tabs_->TabCount(), 3u + Frame::NewWindowLimit::kBurst);
    // Another tab has a count of its own.
    EXPECT_GT(Page(P::CD_NEW_TAB_ID, b), 5);
    // The internal pages' requests (1003) are bounded the same way.
    const std::size_t before = starts_.size();
    for (int i = 0; i < 40; ++i) Page(P::CD_OPEN_IN_NEW_TAB, 0, "http://new.example/");
    EXPECT_EQ(starts_.size() - before, static_cast<std::size_t>(Frame::NewWindowLimit::kBurst));
}

TEST_F(TabManagerTest, TabsStopAtTheLimitWithOneNotice) {
    Open();
    const int a = OpenTab();
    // Buttons without processes fill the strip quickly.
    while (tabs_->TabCount() < Core_MainFrame::kMaxTabs)
        ASSERT_TRUE(tabs_->AddLeftTab("http://a.example/", false));
    const std::size_t started = starts_.size();
    // Notices an earlier test left open are closed first.
    for (auto* w : ShownWindows("DeleteAccount")) w->Close(1);
    ASSERT_TRUE(RunUntil([] { return VisibleWindows("DeleteAccount") == 0; }));

    // Every way to a new tab is refused, and the user is told once.
    EXPECT_FALSE(tabs_->AddLeftTab("http://b.example/"));
    ASSERT_TRUE(RunUntil([] { return VisibleWindows("DeleteAccount") == 1; }));
    EXPECT_EQ(ShownWindows("DeleteAccount")[0]->FindControl("text")->GetText(),
              Core_MainFrame::kTabLimitText);
    if (const char* dir = g_getenv("LUMOBA_E2E_SHOTS")) {
        RunFor(300);
        std::system(("import -window root " + std::string(dir) + "/tab_limit_notice.png").c_str());
    }
    EXPECT_FALSE(tabs_->AddRightTab("http://b.example/"));
    EXPECT_FALSE(tabs_->AddAccountTab({{"url", "http://b.example/"}}));
    EXPECT_FALSE(tabs_->OpenSmallAccount(a));
    EXPECT_EQ(Page(P::CD_NEW_TAB_ID, a), 1);
    frame_->SendNotify(&frame_->RequireControl("appendLeftbtn"), UI::NotifyType::kClick);
    RunFor(100);
    EXPECT_EQ(tabs_->TabCount(), Core_MainFrame::kMaxTabs);
    EXPECT_EQ(starts_.size(), started);
    EXPECT_EQ(VisibleWindows("DeleteAccount"), 1);

    // Once the notice is gone and a tab is closed, a new one fits again.
    ShownWindows("DeleteAccount")[0]->Close(1);
    RunFor(50);
    ASSERT_TRUE(tabs_->CloseTab(a));
    EXPECT_TRUE(tabs_->AddLeftTab("http://b.example/"));
    EXPECT_EQ(tabs_->TabCount(), Core_MainFrame::kMaxTabs);
    EXPECT_FALSE(tabs_->AddLeftTab("http://c.example/"));
    ASSERT_TRUE(RunUntil([] { return VisibleWindows("DeleteAccount") == 1; }));
}

// ---- navigation ---------------------------------------------------------------------------

TEST_F(TabManagerTest, EnterOpensANewTabOverInternalPagesAndNavigatesOrdinaryOnes) {
    Open();
    frame_->RequireControl<UI::Edit>("editAddress1").SetText("http://one.example/");
    frame_->SendNotify(&frame_->RequireControl("editAddress1"), UI::NotifyType::kReturn);
    ASSERT_EQ(starts_.size(), 2u);
    const int a = starts_.back().first;
    ASSERT_TRUE(RunUntil([&] { return tabs_->CurrentTab() == a; }));

    frame_->RequireControl<UI::Edit>("editAddress1").SetText("http://two.example/");
    frame_->SendNotify(&frame_->RequireControl("editAddress1"), UI::NotifyType::kReturn);
    EXPECT_EQ(starts_.size(), 2u);
    auto navigations = Window(a).Of(Platform::WM_COPYDATA, P::CD_WEB_NAVIGATE);
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].payload, "http://two.example/");
    // An address without a target, or aimed at an internal page, opens a new tab.
    tabs_->OpenAddress("http://three.example/", 0);
    EXPECT_EQ(starts_.size(), 3u);
    EXPECT_TRUE(Window(0).Of(Platform::WM_COPYDATA, P::CD_WEB_NAVIGATE).empty());
}

TEST_F(TabManagerTest, InternalAddresses) {
    Open();
    const int a = OpenTab();
    struct Case {
        const char* address;
        int current;  // the current tab afterwards
    };
    // The home row matches exactly; other spellings fall back to home.
    for (const Case& c : {Case{"lumoba://home", 0}, Case{"LUMOBA://HOME", 0},
                          Case{"lumoba://Settings", 0}, Case{"lumoba://nothing", 0}}) {
        tabs_->SelectTab(a);
        tabs_->OpenAddress(c.address, -1);
        EXPECT_EQ(tabs_->CurrentTab(), c.current) << c.address;
    }
    // Settings: one button, the home process asked once to make its window.
    tabs_->OpenAddress("lumoba://settings", 0);
    tabs_->OpenAddress("lumoba://settings", 0);
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, a, 2}));
    auto asks = Window(0).Of(P::WM_LUMOBA_WEB_OPEN_SERVICE_PAGE);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].wParam, 2u);
    // The zone while signed out opens nothing.
    tabs_->OpenAddress("lumoba://zone", -1);
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, a, 2}));
    EXPECT_EQ(starts_.size(), 2u);
    // Games search goes to the home page and selects it.
    tabs_->SelectTab(a);
    tabs_->OpenAddress("lumoba://games/s?wd=abc", -1);
    EXPECT_EQ(Window(0).Of(Platform::WM_COPYDATA, P::CD_WEB_OPEN_DIALOG).size(), 1u);
    EXPECT_EQ(tabs_->CurrentTab(), 0);
}

TEST_F(TabManagerTest, ToolbarCommandsGoToTheCurrentTab) {
    Open();
    const int a = OpenTab();
    for (const char* name : {"btnGoBack", "btnGoForward", "btnRefresh"})
        frame_->SendNotify(&frame_->RequireControl(name), UI::NotifyType::kClick);
    tabs_->Stop();
    auto navs = Window(a).Of(P::WM_LUMOBA_WEB_NAVIGATE);
    ASSERT_EQ(navs.size(), 4u);
    for (std::size_t i = 0; i < navs.size(); ++i) EXPECT_EQ(navs[i].wParam, i);
    // Stop on the home tab puts its internal address back.
    tabs_->SelectTab(0);
    tabs_->Stop();
    EXPECT_EQ(AddressBar(), "lumoba://home");
}

TEST_F(TabManagerTest, SiteRequests) {
    Open();
    // Site requests come through the script bridge, as in the program.
    Frame::BridgeTabs bridgeTabs;
    bridgeTabs.tabWindow = [this](int id) { return tabs_->TabWindow(id); };
    bridgeTabs.broadcast = [this](Platform::WPARAM code, std::string_view payload) {
        return tabs_->BroadcastToTabs(code, payload);
    };
    const auto bridge = Frame::InstallBridgeRequests(*frame_, std::move(bridgeTabs));
    const int a = OpenTab();
    Page(P::CD_CALL_SELF, a, R"({"site":"http://site.example/"})");
    EXPECT_EQ(starts_.back().second, "http://site.example/");
    const std::size_t before = starts_.size();
    tabs_->SelectTab(a);
    Page(P::CD_CALL_SELF, a, R"({"func":"f","params":"1"})");
    auto relayed = Window(a).Of(Platform::WM_COPYDATA, P::CD_WEB_CALL_FUNCTION);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].payload, R"({"func":"f","params":"1"})");
    for (const char* bad : {"", "{", "[1,2]", "\"site\""}) Page(P::CD_CALL_SELF, a, bad);
    EXPECT_EQ(starts_.size(), before);
    EXPECT_EQ(Window(a).Of(Platform::WM_COPYDATA, P::CD_WEB_CALL_FUNCTION).size(), 1u);
}

TEST_F(TabManagerTest, BeginnerGuideAsksTheHomePage) {
    Open();
    OpenTab();
    frame_->RunToolbarShortcut("新手入门");
    const auto guide = Window(0).Of(P::WM_LUMOBA_WEB_GUIDE);
    ASSERT_EQ(guide.size(), 1u);
    EXPECT_EQ(guide[0].wParam, 1u);  // shown, not hidden
    EXPECT_EQ(tabs_->CurrentTab(), 0);
}

// ---- hot keys --------------------------------------------------------------------------

TEST_F(TabManagerTest, HotKeyNoticesReachEveryTabAndLaterTabsGetTheNewTable) {
    Open();
    const int a = OpenTab();
    tabs_->BroadcastHotKeyNotice(R"({"hotKeyIndex":2,"flag":8,"vk":81})");
    tabs_->BroadcastHotKeyNotice("not json");
    EXPECT_EQ(Window(0).Of(Platform::WM_COPYDATA, P::CD_WEB_HOTKEY_NOTICE).size(), 1u);
    EXPECT_EQ(Window(a).Of(Platform::WM_COPYDATA, P::CD_WEB_HOTKEY_NOTICE).size(), 1u);
    const int b = OpenTab();
    auto table = Window(b).Of(Platform::WM_COPYDATA, P::CD_WEB_HOTKEY_TABLE);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_NE(table[0].payload.find(R"("vk":81)"), std::string::npos) << table[0].payload;
    EXPECT_EQ(tabs_->BroadcastToTabs(P::CD_WEB_HOTKEY_NOTICE, "{}"), 3u);
}

// ---- dragging and split screen ---------------------------------------------------------------

TEST_F(TabManagerTest, SplitScreenShowsTwoPagesAndMovesTabsBackWhenItEnds) {
    Open();
    UsePlug();
    const int a = OpenTab();
    UsePlug();
    frame_->RunToolbarShortcut("分屏");
    ASSERT_TRUE(tabs_->IsSplitScreen());
    ASSERT_TRUE(RunUntil([&] {
        return !tabs_->StripIds(true).empty() && tabs_->IsRegistered(tabs_->StripIds(true)[0]);
    }));
    const int r = tabs_->StripIds(true)[0];
    EXPECT_EQ(tabs_->RightCurrent(), r);
    EXPECT_EQ(tabs_->LeftCurrent(), a);
    RunFor(100);
    // Both pages placed, side by side.
    auto place = [&](int id) {
        auto m = Window(id).Of(Platform::WM_COPYDATA, P::CD_WEB_PLACE).back();
        Platform::RECT rect;
        std::memcpy(&rect, m.payload.data(), sizeof rect);
        return rect;
    };
    const Platform::RECT left = place(a), right = place(r);
    EXPECT_LE(left.right, right.left);
    EXPECT_GT(right.right - right.left, 100);
    if (const char* dir = std::getenv("LUMOBA_TABS_SHOTS"))
        std::system(("import -window root '" + std::string(dir) + "/split.png'").c_str());

    frame_->RunToolbarShortcut("分屏");
    EXPECT_FALSE(tabs_->IsSplitScreen());
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, a, r}));
    EXPECT_TRUE(tabs_->StripIds(true).empty());
    EXPECT_EQ(tabs_->CurrentTab(), 0);
    EXPECT_TRUE(tabs_->IsRegistered(r));
}

TEST_F(TabManagerTest, PageSyncPairsTheTwoCurrentPagesUntilSplitScreenEnds) {
    Open();
    const int a = OpenTab();
    auto& item = frame_->RequireControl("scPageSync");
    auto& row = frame_->RequireControl("shortCuts");
    const int rowWidth = row.GetFixedWidth();
    auto& strip = frame_->RequireControl("layoutShortIcon");
    const int stripWidth = strip.GetFixedWidth();
    EXPECT_FALSE(item.IsOwnVisible());
    // Without split screen: the hint only.
    frame_->RunToolbarShortcut("页面同步");
    EXPECT_TRUE(Window(a).Of(P::WM_LUMOBA_WEB_SYNC_PARTNER).empty());
    EXPECT_FALSE(tabs_->PageSynchronisation().IsOn());

    frame_->RunToolbarShortcut("分屏");
    ASSERT_TRUE(RunUntil([&] {
        return !tabs_->StripIds(true).empty() && tabs_->IsRegistered(tabs_->StripIds(true)[0]);
    }));
    const int r = tabs_->StripIds(true)[0];
    EXPECT_TRUE(item.IsOwnVisible());
    EXPECT_EQ(row.GetFixedWidth(), rowWidth + item.GetFixedWidth() + 2);
    // The strip that holds the row makes room for it.
    EXPECT_EQ(strip.GetFixedWidth(), stripWidth + item.GetFixedWidth() + 2);
    const Platform::HWND left = Window(a).hwnd(), right = Window(r).hwnd();
    frame_->RunToolbarShortcut("页面同步");
    auto partner = [&](int id) {
        auto got = Window(id).Of(P::WM_LUMOBA_WEB_SYNC_PARTNER);
        return got.empty() ? std::pair<Platform::WPARAM, Platform::LPARAM>{0, -1}
                           : std::pair{got.back().wParam, got.back().lParam};
    };
    EXPECT_EQ(partner(a), (std::pair<Platform::WPARAM, Platform::LPARAM>{right, 1}));
    EXPECT_EQ(partner(r), (std::pair<Platform::WPARAM, Platform::LPARAM>{left, 1}));
    EXPECT_TRUE(tabs_->PageSynchronisation().IsOn());

    frame_->RunToolbarShortcut("分屏");
    EXPECT_EQ(partner(a), (std::pair<Platform::WPARAM, Platform::LPARAM>{right, 0}));
    EXPECT_EQ(partner(r), (std::pair<Platform::WPARAM, Platform::LPARAM>{left, 0}));
    EXPECT_FALSE(tabs_->PageSynchronisation().IsOn());
    EXPECT_FALSE(item.IsOwnVisible());
    EXPECT_EQ(row.GetFixedWidth(), rowWidth);
    EXPECT_EQ(strip.GetFixedWidth(), stripWidth);
}

// The tabs told about full screen (1267): the current tab when it starts, listed
// when it answers non-zero; at its end the current tab and, when it answers
// non-zero, every listed tab still open. The list is never emptied.
TEST_F(TabManagerTest, FullScreenTellsTheCurrentTabAndEveryListedTabAtItsEnd) {
    Open();
    const int a = OpenTab(), b = OpenTab(), c = OpenTab();
    for (int id : {a, b, c}) Window(id).answer = 1;
    auto told = [&](int id) {
        std::vector<Platform::LPARAM> out;
        for (const auto& m : Window(id).Of(P::WM_LUMOBA_WEB_FULLSCREEN_MOUSE))
            out.push_back(m.lParam);
        Window(id).received.clear();
        return out;
    };
    using L = std::vector<Platform::LPARAM>;
    tabs_->SelectTab(a);
    frame_->EnterFullScreen();
    EXPECT_EQ(told(a), L{1});
    tabs_->SelectTab(b);
    frame_->LeaveFullScreen();
    EXPECT_EQ(told(b), L{0});
    EXPECT_EQ(told(a), L{0}) << "a was listed";

    frame_->EnterFullScreen();
    EXPECT_EQ(told(b), L{1});
    tabs_->SelectTab(c);
    frame_->LeaveFullScreen();
    EXPECT_EQ(told(c), L{0});
    EXPECT_EQ(told(a), L{0}) << "the list is never emptied";
    EXPECT_EQ(told(b), L{0});

    // A current tab that answers 0 at the end: nobody else is told.
    Window(c).answer = 0;
    frame_->EnterFullScreen();
    frame_->LeaveFullScreen();
    EXPECT_EQ(told(c), (L{1, 0}));
    EXPECT_TRUE(told(a).empty());
    // A listed tab that was closed is not sent to.
    Window(c).answer = 1;
    ASSERT_TRUE(tabs_->CloseTab(a));
    frame_->EnterFullScreen();
    frame_->LeaveFullScreen();
    EXPECT_EQ(told(c), (L{1, 0}));
    EXPECT_EQ(told(b), L{0});
    EXPECT_TRUE(Window(a).Of(P::WM_LUMOBA_WEB_FULLSCREEN_MOUSE).empty());
}

TEST_F(TabManagerTest, DraggingSwapsNeighboursAndCrossesStripsOnlyInSplitScreen) {
    Open();
    const int a = OpenTab();
    const int b = OpenTab();
    CMyTab* tabA = tabs_->FindButton(a);
    frame_->LayoutNow();
    const UI::Rect r = tabA->GetPos();
    ASSERT_GT(r.Width(), 0);
    auto drag = [&](CMyTab* tab, int dx) {
        const UI::Rect p = tab->GetPos();
        UI::UIEvent e;
        e.type = UI::UIEventType::ButtonDown;
        e.pt = {p.left + 5, p.top + 5};
        tab->DoEvent(e);
        e.type = UI::UIEventType::MouseMove;
        e.pt.x += dx;
        tab->DoEvent(e);
        if (tab->IsDragging()) {
            e.type = UI::UIEventType::ButtonUp;
            tab->DoEvent(e);
        }
        frame_->LayoutNow();
    };
    drag(tabA, r.Width() / 2 + 1);
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, b, a}));
    // The last tab to the right without split screen: nothing moves.
    drag(tabs_->FindButton(a), r.Width());
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, b, a}));
    // Never before the home tab.
    drag(tabs_->FindButton(b), -r.Width());
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, b, a}));
    // Home never moves.
    drag(tabs_->FindButton(0), r.Width());
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, b, a}));

    frame_->RunToolbarShortcut("分屏");
    ASSERT_TRUE(RunUntil([&] {
        return tabs_->StripIds(true).size() == 1 && tabs_->IsRegistered(tabs_->StripIds(true)[0]);
    }));
    drag(tabs_->FindButton(a), r.Width());
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, b}));
    EXPECT_EQ(tabs_->StripIds(true).front(), a);
    EXPECT_EQ(tabs_->CurrentTab(), a);
    EXPECT_TRUE(tabs_->FindButton(a)->IsRight());
}

TEST_F(TabManagerTest, WheelSwitchStopsAtTheEndsOfTheStrip) {
    Open();
    const int a = OpenTab();
    frame_->LayoutNow();
    const UI::Point inStrip{tabs_->FindButton(a)->GetPos().left + 3,
                            tabs_->FindButton(a)->GetPos().top + 3};
    tabs_->WheelSwitch(1, inStrip);  // down on the last tab: nothing
    EXPECT_EQ(tabs_->CurrentTab(), a);
    tabs_->WheelSwitch(0, inStrip);
    EXPECT_EQ(tabs_->CurrentTab(), 0);
    tabs_->WheelSwitch(0, inStrip);
    EXPECT_EQ(tabs_->CurrentTab(), 0);
    tabs_->WheelSwitch(1, {1, 500});  // outside the strips
    EXPECT_EQ(tabs_->CurrentTab(), 0);
}

// ---- a page that went away ------------------------------------------------------------------

TEST_F(TabManagerTest, AGonePageShowsTheNoticeAndReloadsWithTheSameId) {
    Open();
    const GPid pid = UsePlug();
    const int a = OpenTab("http://first.example/");
    const int b = OpenTab("http://second.example/");
    Page(P::CD_DOCUMENT_COMPLETE, a, "http://first.example/page");
    tabs_->SelectTab(a);
    RunFor(200);
    ASSERT_FALSE(tabs_->IsPageGone(a));
    kill(pid, SIGKILL);
    ASSERT_TRUE(RunUntil([&] { return tabs_->IsPageGone(a); }, 5000));
    EXPECT_FALSE(tabs_->IsPageGone(b));
    EXPECT_FALSE(tabs_->IsPageGone(0));
    EXPECT_EQ(tabs_->CurrentTab(), a);
    EXPECT_EQ(tabs_->RegisteredIds(), std::vector<int>({0, a, b}));

    ASSERT_TRUE(tabs_->ReloadGonePage(a));
    EXPECT_EQ(starts_.back(), std::make_pair(a, std::string("http://first.example/page")));
    ASSERT_TRUE(RunUntil([&] { return !tabs_->IsPageGone(a); }));
    EXPECT_EQ(tabs_->TabWindow(a), Window(a).hwnd());
    EXPECT_EQ(tabs_->CurrentTab(), a);
    // Closing it afterwards closes the new window.
    EXPECT_TRUE(tabs_->CloseTab(a));
    RunFor(50);
    EXPECT_EQ(Window(a).Of(Platform::WM_CLOSE).size(), 1u);
}

// ---- who may speak for a tab ----------------------------------------------------------------

TEST_F(TabManagerTest, ReportsAboutATabAreBelievedOnlyFromThatTabsProcesses) {
    Open();
    autoRegister_ = false;
    const int a = tabs_->PeekNextOrdinaryId();
    tabs_->AddLeftTab("http://a.example/");
    const int b = tabs_->PeekNextOrdinaryId();
    tabs_->AddLeftTab("http://b.example/");
    TabProcess procA(frame_->GetHwnd(), a);
    ASSERT_TRUE(procA.WaitFor("ready"));
    TabProcess procB(frame_->GetHwnd(), b);
    ASSERT_TRUE(procB.WaitFor("ready"));
    // Two real processes register; a loaded machine may take a while to start them.
    ASSERT_TRUE(RunUntil([&] { return tabs_->IsRegistered(a) && tabs_->IsRegistered(b); }, 15000));
    const Platform::HWND windowA = tabs_->TabWindow(a);
    EXPECT_EQ(Platform::ProcessOfWindow(windowA), procA.pid());
    EXPECT_EQ(Platform::ProcessOfWindow(tabs_->TabWindow(b)), procB.pid());

    struct Case {
        const char* what;
        TabProcess* from;
        std::string command;
        int tab;
        std::string expectedTitle;
    };
    const std::vector<Case> cases = {
        {"a tab's own title", &procA, "title own A", a, "own A"},
        {"a title from a child of the tab's process", &procA, "child from A's child", a,
         "from A's child"},
        {"another tab's process forging the title", &procB,
         "forge " + std::to_string(a) + " forged", a, "from A's child"},
        {"the forger's own tab is unchanged too", &procA, "forge " + std::to_string(b) + " x", b,
         tabs_->FindButton(b)->GetTitle()},
        {"the tab's own title afterwards", &procB, "title own B", b, "own B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.from->Do(c.command));
        RunFor(20);
        EXPECT_EQ(tabs_->FindButton(c.tab)->GetTitle(), c.expectedTitle);
    }

    // Navigation states and registrations are held to the same rule.
    tabs_->SelectTab(a);
    ASSERT_TRUE(procB.Do("nav " + std::to_string(a)));
    RunFor(20);
    EXPECT_FALSE(frame_->RequireControl("btnGoBack").IsEnabled());
    ASSERT_TRUE(procA.Do("nav " + std::to_string(a)));
    EXPECT_TRUE(RunUntil([&] { return frame_->RequireControl("btnGoBack").IsEnabled(); }));
    ASSERT_TRUE(procB.Do("register " + std::to_string(a)));
    RunFor(50);
    EXPECT_EQ(tabs_->TabWindow(a), windowA);
}

}  // namespace

TEST_F(TabManagerTest, AccountTabGetsItsCredentialsAndRegisters) {
    Open();
    std::vector<std::pair<int, std::map<std::string, std::string>>> accountStarts;
    tabs_->SetAccountStarter(
        [&](int id, Platform::HWND frame, std::map<std::string, std::string> credentials) {
            accountStarts.push_back({id, credentials});
            auto window = std::make_unique<FakeWebWindow>();
            Register(frame, window->hwnd(), id, 1);
            windows_[id].push_back(std::move(window));
            return true;
        });
    const int id = tabs_->PeekNextOrdinaryId();
    ASSERT_TRUE(tabs_->AddAccountTab({{"url", "http://game.example/login"},
                                      {"userName", "knight"},
                                      {"password", "secret"},
                                      {"pageUserId", "u"},
                                      {"pagePasswordId", "p"}}));
    ASSERT_EQ(accountStarts.size(), 1u);
    EXPECT_EQ(accountStarts[0].first, id);
    EXPECT_EQ(accountStarts[0].second.at("userName"), "knight");
    EXPECT_EQ(accountStarts[0].second.at("password"), "secret");
    EXPECT_EQ(accountStarts[0].second.at("pagePasswordId"), "p");
    EXPECT_TRUE(RunUntil([&] { return tabs_->IsRegistered(id); }));
    EXPECT_EQ(tabs_->StripIds(false), std::vector<int>({0, id}));
    EXPECT_EQ(tabs_->CurrentTab(), id);
    EXPECT_TRUE(starts_.size() == 1u);  // no ordinary start: the credentials need their own

    // A start that fails leaves the button without a page, as an ordinary one does.
    tabs_->SetAccountStarter(
        [](int, Platform::HWND, std::map<std::string, std::string>) { return false; });
    EXPECT_FALSE(tabs_->AddAccountTab({{"url", "http://game.example/"}}));
}
