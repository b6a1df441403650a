// The main window's account folder: change requests arriving as copy-data 1033,
// the service's tree taken only while signed in (merged with what the service
// has not got yet, which is sent), replies matched by request id, and the local
// copy kept after sign-out.
#include "frame/account_folder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>

#include "frame/main_frame.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "service/router_method.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {
namespace {

using Testing::FromOtherThread;

class AccountFolderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-account-folder-test").string();
        ASSERT_FALSE(root.empty());
        root_ = root;
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override {
        std::filesystem::remove(File());
        frame_ = std::make_unique<CMainFrame>(MainFrameHooks{});
        frame_->Create(nullptr, "LumobaBox");
        g_object_ref(frame_->GetGtkWindow());
        folder_ = std::make_unique<AccountFolder>(*frame_, File());
        folder_->Install();
    }
    void TearDown() override {
        folder_.reset();
        frame_.reset();
    }

    static std::filesystem::path File() { return std::filesystem::path(root_) / "accounts.xml"; }
    void Send(Platform::WPARAM code, std::uint64_t dwData, const std::string& text) {
        FromOtherThread(
            [&] { return Platform::SendCopyData(frame_->GetHwnd(), code, dwData, text); });
    }
    std::size_t Count() const { return folder_->Model().Entries().size(); }
    void TreeReply(const char* json) {
        frame_->Replies().DispatchReply(Service::kAccountGet, *Platform::ParseJson(json));
    }

    static inline std::string root_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<AccountFolder> folder_;
};

TEST_F(AccountFolderTest, ChangesTreeRepliesAndSignOut) {
    EXPECT_EQ(Count(), 2u);  // the default groups
    Send(Protocol::CD_ACCOUNT_CHANGE, 5, R"({"title":"本地组"})");
    Send(Protocol::CD_ACCOUNT_CHANGE, 5, "{not json");
    EXPECT_EQ(Count(), 3u);
    EXPECT_TRUE(std::filesystem::exists(File()));

    // A tree reply while nobody is signed in is not taken.
    const char* tree = R"({"accountGroups":[{"title":"云端组","accountGroupId":3,
                           "children":[{"title":"a","accountChildId":4}]}]})";
    TreeReply(tree);
    EXPECT_EQ(Count(), 3u);

    Send(Protocol::CD_LOGIN_SUCCESS, 0, R"({"userId":5,"userName":"u"})");
    TreeReply(tree);
    // The service's tree, then what it has not got: the local default groups and
    // the group made signed out, each sent.
    ASSERT_EQ(Count(), 5u);
    const auto& entries = folder_->Model().Entries();
    EXPECT_EQ(entries[0].title, "云端组");
    EXPECT_EQ(entries[4].title, "本地组");
    const int tag = entries[4].tag;
    const std::int32_t request = entries[4].request;
    ASSERT_NE(request, 0);
    // Its save reply fills in its id; a reply naming another request does not.
    frame_->Replies().DispatchReply(
        Service::MakeRequestId(request + 1, Service::kAccountGroupSave),
        *Platform::ParseJson(R"({"title":"本地组","accountGroupId":8})"));
    EXPECT_FALSE(folder_->Model().Find(tag)->record.isMember("accountGroupId"));
    frame_->Replies().DispatchReply(
        Service::MakeRequestId(request, Service::kAccountGroupSave),
        *Platform::ParseJson(R"({"title":"本地组","accountGroupId":9})"));
    EXPECT_EQ(folder_->Model().Find(tag)->record["accountGroupId"], 9);

    // Signed out: the list stays the local copy.
    Send(Protocol::CD_LOGOUT, 0, "");
    EXPECT_EQ(Count(), 5u);
    EXPECT_EQ(folder_->Model().Entries()[4].title, "本地组");
}

}  // namespace
}  // namespace Lumoba::Frame
