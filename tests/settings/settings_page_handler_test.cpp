// The settings page's requests and the other bridge requests on a real main
// window: sent through the bus from another thread as a page's bridge sends them,
// with a stand-in for the tab's web window that records what the frame sends it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/bridge_requests.h"
#include "frame/main_frame.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/settings_table.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"

using namespace Lumoba;
using Frame::CMainFrame;
namespace P = Protocol;

using Testing::FromOtherThread;
using Testing::RunFor;
using Testing::RunUntil;

namespace {

namespace fs = std::filesystem;

// Answers the next folder chooser (its dialog, as GTK shows it without a portal)
// with `folder`, or cancels it when `folder` is empty.
// The flag is shared with the timer, which may outlive a failed test.
std::shared_ptr<bool> AnswerFolderChooser(const std::string& folder) {
    // The job is owned by the timer, which frees it on every path that removes the source.
    // answered stays false when the 30 s run out without a dialog.
    struct Job {
        std::string folder;
        std::shared_ptr<bool> answered;
        gint64 giveUpAt = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
        bool folderSet = false;
    };
    auto answered = std::make_shared<bool>(false);
    // Polls the toplevel windows every 30 ms and takes the last visible file chooser dialog it
    // finds.
    g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            GList* all = gtk_window_list_toplevels();
            GtkWidget* dialog = nullptr;
            for (GList* l = all; l; l = l->next)
                if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) &&
                    gtk_widget_get_visible(GTK_WIDGET(l->data)))
                    dialog = GTK_WIDGET(l->data);
            g_list_free(all);
            const bool late = g_get_monotonic_time() > job->giveUpAt;
            // Keeps waiting while no dialog is shown, until giveUpAt has passed.
            if (!dialog && !late) return G_SOURCE_CONTINUE;
            if (dialog) {
                if (job->folder.empty()) {
                    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
                } else {
                    // The folder is set only once. Setting it on every tick would restart the
                    // dialog's background change of folder.
                    if (!job->folderSet) {
                        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog),
                                                            job->folder.c_str());
                        job->folderSet = true;
                    }
                    // The dialog changes folder in the background: it answers once there.
                    gchar* now = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
                    const bool there = now && job->folder == now;
                    g_free(now);
                    // After the deadline the dialog is accepted even if it has not yet reached the
                    // folder.
                    if (!there && !late) return G_SOURCE_CONTINUE;
                    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
                }
                *job->answered = true;
            }
            delete job;
            return G_SOURCE_REMOVE;
        },
        new Job{folder, answered});
    return answered;
}

class SettingsPageHandlerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The function-local static keeps one temporary XDG root for the whole suite.
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-settings-test").string();
        ASSERT_FALSE(root.empty());
        root_ = root;
        ::setenv("GTK_USE_PORTAL", "0", 1);
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override {
        // Removing the settings file makes each test start with no stored setting.
        fs::remove(Utils::SettingsFilePath());
        Frame::MainFrameHooks hooks;
        // The frame treats tab 2 as the current tab, and every address it opens is recorded with
        // its tab instead of being opened.
        hooks.currentTab = [] { return 2; };
        hooks.openAddress = [this](const std::string& address, int tab) {
            opened_.emplace_back(address, tab);
        };
        frame_ = std::make_unique<CMainFrame>(std::move(hooks));
        frame_->Create(nullptr, "LumobaBox");
        g_object_ref(frame_->GetGtkWindow());
        frame_->ShowWindow();
        // Pages are sent only after the window is mapped.
        ASSERT_TRUE(
            RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(frame_->GetGtkWindow())); }));
        // The tab's window records the code and payload of each copy-data message the frame sends
        // it. Every other message is ignored.
        tab_ = Platform::CreateMessageWindow([this](Platform::HWND, Platform::UINT msg,
                                                    Platform::WPARAM code,
                                                    Platform::LPARAM lParam) -> Platform::LRESULT {
            if (msg != Platform::WM_COPYDATA) return 0;
            const auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(lParam);
            received_.emplace_back(code,
                                   std::string(static_cast<const char*>(cds->lpData), cds->cbData));
            return 0;
        });
        bridge_ =
            Frame::InstallBridgeRequests(*frame_, Frame::SinglePageTabs([this] { return tab_; }));
    }

    void TearDown() override {
        // The bridge requests are released before the frame they were installed on, and the tab's
        // window is destroyed last.
        bridge_ = {};
        frame_.reset();
        Platform::DestroyMessageWindow(tab_);
    }

    // A bridge request as the page's bridge sends it (dwData 0).
    void Page(Platform::WPARAM code, const std::string& text) {
        const auto hwnd = frame_->GetHwnd();
        // The page's request is sent from another thread and must return 0. RunFor then gives the
        // main loop 50 ms to handle what the frame does next.
        EXPECT_EQ(FromOtherThread([&] { return Platform::SendCopyData(hwnd, code, 0, text); }), 0);
        RunFor(50);
    }
    void Command(Platform::WPARAM command) {
        const auto hwnd = frame_->GetHwnd();
        EXPECT_EQ(FromOtherThread([&] {
                      // Bridge commands must also return 0.
                      return Platform::SendMessage(hwnd, P::WM_LUMOBA_ACCOUNT_COMMAND, command, 0);
                  }),
                  0);
        RunFor(50);
    }

    static inline std::string root_;
    std::unique_ptr<CMainFrame> frame_;
    Frame::InstalledBridgeRequests bridge_;
    Platform::HWND tab_ = 0;
    std::vector<std::pair<Platform::WPARAM, std::string>> received_;
    std::vector<std::pair<std::string, int>> opened_;
};

TEST_F(SettingsPageHandlerTest, ShortcutGoesToTheMainWindowAndEveryTab) {
    Page(P::CD_SAVE_SETTING,
         R"({"setItem":"splitScreenKey","hotKey":75,"bCtrl":true,"bShift":true,"bAtl":false})");
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].first, P::CD_WEB_HOTKEY_NOTICE);
    // Ctrl plus Shift yields flag 12, and splitScreenKey becomes hotkey index 1.
    EXPECT_EQ(received_[0].second, R"({"hotKeyIndex":1,"flag":12,"vk":75})");
    EXPECT_EQ(frame_->HotKeys().Lookup(75, 12), 1);
    int stored = 0;
    EXPECT_TRUE(Utils::GetSettingInt("splitScreenKey", stored));
    // The stored value keeps the flag in the upper 16 bits: (12 << 16) | 75 = 786507.
    EXPECT_EQ(stored, (12 << 16) | 75);

    // Without a modifier nothing changes and nothing is sent.
    Page(P::CD_SAVE_SETTING, R"({"setItem":"splitScreenKey","hotKey":76})");
    EXPECT_EQ(received_.size(), 1u);
    EXPECT_FALSE(frame_->HotKeys().Lookup(76, 0));
}

TEST_F(SettingsPageHandlerTest, BossKeyIsGrabbedAndStored) {
    Page(P::CD_SAVE_SETTING, R"({"setItem":"bossKey","hotKey":66,"bCtrl":true,"bAtl":true})");
    EXPECT_TRUE(frame_->IsBossKeyRegistered());
    int stored = 0;
    EXPECT_TRUE(Utils::GetSettingInt("bossKey", stored));
    // Ctrl plus "bAtl" yields flag 3, stored as (3 << 16) | 66 = 196674.
    EXPECT_EQ(stored, (3 << 16) | 66);
    EXPECT_TRUE(received_.empty());  // the boss key is the main window's alone
}

TEST_F(SettingsPageHandlerTest, ChosenFolderIsStoredAndAnsweredToThePage) {
    // The space in the folder name checks that the path passes unchanged into the reply JSON and
    // the setting.
    const std::string folder = root_ + "/web cache";
    fs::create_directories(folder);
    const auto answered = AnswerFolderChooser(folder);
    Page(P::CD_SAVE_SETTING, R"({"setItem":"WebCacheFilePath","elId":"WebCacheFilePath"})");
    ASSERT_TRUE(RunUntil([&] { return !received_.empty(); })) << "chooser answered " << *answered;
    EXPECT_EQ(received_[0].first, P::CD_WEB_SET_ELEMENT_VALUE);
    EXPECT_EQ(received_[0].second,
              R"({"filepath":")" + folder + R"(","error":"","elId":"WebCacheFilePath"})");
    std::string stored;
    // The chosen folder is stored under "webCache", not under the page's setItem name.
    EXPECT_TRUE(Utils::GetSettingString("webCache", stored));
    EXPECT_EQ(stored, folder);
}

TEST_F(SettingsPageHandlerTest, CancelledFolderChoiceChangesNothing) {
    const auto answered = AnswerFolderChooser("");
    Page(P::CD_SAVE_SETTING, R"({"setItem":"SpeedUpCacheFilePath","elId":"x"})");
    // Waiting for the chooser to be cancelled first means the 200 ms that follow measure only the
    // frame's reaction.
    ASSERT_TRUE(RunUntil([&] { return *answered; }));
    RunFor(200);  // proves that no answer follows the cancelled choice
    EXPECT_TRUE(received_.empty());
    std::string stored;
    EXPECT_FALSE(Utils::GetSettingString("speedCache", stored));
}

TEST_F(SettingsPageHandlerTest, CallSelfOpensASiteOrRelaysToTheCurrentTab) {
    Page(P::CD_CALL_SELF, R"({"site":"http://127.0.0.1:1/games/canvas/"})");
    Page(P::CD_CALL_SELF, R"({"func":"refreshGames","params":""})");
    Page(P::CD_CALL_SELF, R"j({"site":"javascript:alert(document.cookie)"})j");
    Page(P::CD_CALL_SELF, "not json");
    ASSERT_EQ(opened_.size(), 1u);
    // An opened site is reported with tab -1. The javascript: site and the text that is not JSON
    // open nothing.
    EXPECT_EQ(opened_[0], std::make_pair(std::string("http://127.0.0.1:1/games/canvas/"), -1));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].first, P::CD_WEB_CALL_FUNCTION);
    // The relay reaches the tab as CD_WEB_CALL_FUNCTION with the page's JSON unchanged.
    EXPECT_EQ(received_[0].second, R"({"func":"refreshGames","params":""})");
}

TEST_F(SettingsPageHandlerTest, PageAddressesAndAccountCommands) {
    Page(P::CD_CALL_TAB, "http://127.0.0.1:1/a");
    Page(P::CD_CALL_TAB, "file:///etc/passwd");
    Page(P::CD_OPEN_GAME, R"({"url":"http://127.0.0.1:1/games/2"})");
    Page(P::CD_OPEN_GAME, "no address");
    Command(P::kBridgeOpenSettings);
    Command(P::kBridgeUpdateAvatar);  // nobody signed in: nothing to ask
    const std::vector<std::pair<std::string, int>> expected = {
        {"http://127.0.0.1:1/a", 2},  // the current tab
        {"http://127.0.0.1:1/games/2", -1},
        {"lumoba://settings", 0},
    };
    EXPECT_EQ(opened_, expected);
    const auto hwnd = frame_->GetHwnd();
    // A command value the bridge does not handle returns 1 instead of 0.
    EXPECT_EQ(FromOtherThread([&] {
                  return Platform::SendMessage(hwnd, P::WM_LUMOBA_ACCOUNT_COMMAND, 0x419, 0);
              }),
              1);  // not a command of the bridge
}

}  // namespace
