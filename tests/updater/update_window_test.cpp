// The updater window: its threads close it through the link, a cancelled window
// is never touched by a late thread, LumobaBox is started again (here: the
// restart action) unless an installation started, and the progress message.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <future>

#include "platform/file_digest.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/dialogs/dialog_driving.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"
#include "tests/updater/updater_test_support.h"
#include "ui/control.h"
#include "ui/progress.h"
#include "updater/c_update_version_dlg.h"
#include "updater/publisher_key.h"
#include "updater/update_texts.h"

namespace Lumoba::Updater {
namespace {

namespace fs = std::filesystem;

// Runs once per suite, before any window is made: it points the XDG folders at a temporary place,
// initialises GTK and attaches the thread to the main context.
class UpdateWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Testing::UseTemporaryXdgFolders("lumoba-update-window");
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();
    }
    void SetUp() override {
        ResetInstallationStartedForTest();
        // Links the source tree's skin folder into dir_, the folder the window is opened on.
        fs::create_directory_symlink(LUMOBA_SOURCE_DIR "/skin", dir_ / "skin");
    }
    // The restart action only counts calls, so the tests can see whether LumobaBox would have been
    // started again.
    std::unique_ptr<CUpdateVersionDlg> Open() {
        auto dlg = std::make_unique<CUpdateVersionDlg>(dir_.path().string());
        dlg->SetRestartAction([this] { ++restarts_; });
        dlg->Create(nullptr, "LumobaUpdate");
        dlg->CenterWindow();
        dlg->ShowWindow();
        return dlg;
    }
    std::string Status(CUpdateVersionDlg& dlg) { return dlg.FindControl("statusText")->GetText(); }

    Testing::ScratchFolder dir_;
    int restarts_ = 0;
};

// The check blocks on a promise, so the checking text stays visible after 100 ms. Once released,
// NoReply must show the timeout text, restart once and clear Current. JoinThreads runs before dlg
// is destroyed.
TEST_F(UpdateWindowTest, AnUnansweredCheckShowsTheTimeoutAndClosesAndRestarts) {
    auto dlg = Open();
    EXPECT_EQ(CUpdateVersionDlg::Current(), dlg.get());
    std::promise<void> answer;
    auto answered = answer.get_future().share();
    dlg->StartCheck([answered] {
        answered.wait();
        return CheckResult{CheckOutcome::NoReply, {}};
    });
    Testing::RunFor(100);
    EXPECT_EQ(Status(*dlg), "正在检查更新...");
    answer.set_value();
    EXPECT_TRUE(Testing::RunUntil([&] { return Status(*dlg) == kStatusNoReply; }, 5000));
    EXPECT_TRUE(Testing::RunUntil([&] { return restarts_ == 1; }, 5000));
    EXPECT_EQ(CUpdateVersionDlg::Current(), nullptr);
    dlg->JoinThreads();
}

// Cancelling while the check is still blocked restarts at once. The offer released afterwards must
// start nothing: no test.zip is written and the restart count stays at 1.
TEST_F(UpdateWindowTest, CancelBeforeTheReplyRestartsAtOnceAndTheLateReplyTouchesNothing) {
    Testing::FixedReplyServer server({{"/p.zip", {200, "zip bytes"}}});
    auto dlg = Open();
    std::promise<void> answer;
    auto answered = answer.get_future().share();
    dlg->StartCheck([&, answered] {
        answered.wait();
        return CheckResult{CheckOutcome::Offer, {server.Url("/p.zip"), "x", "9", ""}};
    });
    Testing::Click(*dlg, "btnCancel");
    EXPECT_TRUE(Testing::RunUntil([&] { return restarts_ == 1; }, 5000));
    EXPECT_EQ(CUpdateVersionDlg::Current(), nullptr);
    answer.set_value();
    dlg->JoinThreads();
    Testing::RunFor(100);
    EXPECT_FALSE(fs::exists(dir_ / "test.zip"));  // no installation began
    EXPECT_EQ(restarts_, 1);
}

// The stub reports that Unfurl started, so the window closes with the installation flag set and
// the restart action never runs.
TEST_F(UpdateWindowTest, AStartedInstallationDoesNotRestartTheOldProgram) {
    if (!TestHooksBuilt()) GTEST_SKIP() << "built without test hooks: no test key";
    auto dlg = Open();
    InstallDeps deps;
    deps.startUnfurl = [](const UnfurlCommand&, const fs::path&) { return UnfurlStart{true}; };
    dlg->SetInstallDeps(deps);
    const std::string zip = (dir_ / "pkg.zip").string();
    Testing::WriteBytes(dir_ / "src" / "LumobaBox", "new");
    ASSERT_TRUE(Testing::MakeZip(zip, {"--dir", (dir_ / "src").string()}));
    Testing::FixedReplyServer server({{"/p.zip", {200, Testing::ReadBytes(zip)}}});
    const std::string md5 = Platform::Md5Hex(Testing::ReadBytes(zip));
    const Testing::TestPublisher publisher;
    const std::string signature = publisher.Sign(zip);
    dlg->StartCheck([&] {
        return CheckResult{CheckOutcome::Offer, {server.Url("/p.zip"), md5, "9", signature}};
    });
    EXPECT_TRUE(Testing::RunUntil([&] { return CUpdateVersionDlg::Current() == nullptr; }, 10000));
    dlg->JoinThreads();
    EXPECT_TRUE(InstallationStarted());
    EXPECT_EQ(restarts_, 0);
}

// Each case is sent from another thread and must be answered with 1. The bar shows
// received·100/total. For example, 3000000000 of 4000000000 gives 75, a product that overflows 32
// bits. A total of 0 leaves the previous case's 75 in place, so the case order matters.
TEST_F(UpdateWindowTest, ProgressMessageSetsTheBarWithoutOverflow) {
    auto dlg = Open();
    auto& bar = dlg->RequireControl<UI::Progress>("progress");
    dlg->ShowStatus(kStatusDownloading);
    struct Case {
        std::int64_t received, total;
        int value;
    };
    // Packages beyond 2 GiB / 100 bytes must not overflow the product.
    const Case cases[] = {{0, 1000, 0}, {500, 1000, 50},   {3000000000LL, 4000000000LL, 75},
                          {10, 0, 75},  {1000, 1000, 100}, {42, 100, 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        const auto answer = Testing::FromOtherThread([&] {
            return Platform::SendMessage(dlg->ProgressWindow(), Protocol::WM_LUMOBA_UPDATE_PROGRESS,
                                         static_cast<Platform::WPARAM>(c.received),
                                         static_cast<Platform::LPARAM>(c.total));
        });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(bar.GetValue(), c.value);
    }
    Testing::RunFor(300);
    // When LUMOBA_UPDATER_SHOT names a file, the import command writes a screenshot of the root
    // window there.
    if (const char* shot = g_getenv("LUMOBA_UPDATER_SHOT"))
        std::system(("import -window root '" + std::string(shot) + "'").c_str());
    // Closing without an installation must still restart once.
    dlg->Close();
    EXPECT_TRUE(Testing::RunUntil([&] { return restarts_ == 1; }, 5000));
}

}  // namespace
}  // namespace Lumoba::Updater
