// The remember-password bar: a login record from a tab (copy-data 1025) shows the
// bar, "rememberOkBtn" adds the account to the folder, cancel and close drop it,
// and records that are malformed or that could not be saved never show it.
#include "frame/remember_bar.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/typed_login.h"
#include "frame/account_folder.h"
#include "frame/main_frame.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {
namespace {

using Testing::FromOtherThread;

// Builds a typed login with fixed page fields; only the user and password vary, and their defaults
// are the values checked later in the saved account.
App::TypedLogin Login(std::string user = "alice", std::string password = "s3cret") {
    return {"http://game.example/login", "Game - Login", "account", std::move(user), "pw",
            std::move(password)};
}

// Copies the record's serialized bytes into a std::string because the copy-data sender takes its
// payload as a string.
std::string Bytes(const App::LoginInfo& record) {
    const auto bytes = record.ToBytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class RememberBarTest : public ::testing::Test {
  protected:
    // Runs once for the suite: the static local makes the switch to temporary XDG folders happen
    // only once, and root_ keeps that path for SetUp.
    static void SetUpTestSuite() {
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-remember-bar-test").string();
        ASSERT_FALSE(root.empty());
        root_ = root;
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override {
        // Removes the previous test's accounts.xml so every test starts from an empty folder.
        std::filesystem::remove(std::filesystem::path(root_) / "accounts.xml");
        frame_ = std::make_unique<CMainFrame>(MainFrameHooks{});
        frame_->Create(nullptr, "LumobaBox");
        g_object_ref(frame_->GetGtkWindow());
        folder_ =
            std::make_unique<AccountFolder>(*frame_, std::filesystem::path(root_) / "accounts.xml");
        // The bar is built from folder_->Model(), so the folder must exist first; each relayout
        // request from the bar is counted in relayouts_.
        folder_->Install();
        bar_ = std::make_unique<RememberBar>(*frame_, folder_->Model(), [this] { ++relayouts_; });
        bar_->Install();
    }
    void TearDown() override {
        // Reset in the reverse order of creation, because the bar and the folder were both given
        // *frame_.
        bar_.reset();
        folder_.reset();
        frame_.reset();
    }

    void Offer(const std::string& payload, std::uint64_t tab = 9) {
        // The copy-data message is sent through FromOtherThread, tagged with the tab id, 9 by
        // default.
        FromOtherThread([&] {
            return Platform::SendCopyData(frame_->GetHwnd(), Protocol::CD_LOGIN_FORM_FOUND, tab,
                                          payload);
        });
    }
    bool Shown() const { return frame_->FindControl("rememberPasswordLayout")->IsVisible(); }
    void Click(const char* name) {
        frame_->SendNotify(frame_->FindControl(name), UI::NotifyType::kClick);
    }
    // Counts only entries of kind Account, so group entries do not affect the before/after
    // comparison.
    std::size_t Accounts() const {
        std::size_t n = 0;
        for (const auto& e : folder_->Model().Entries())
            if (e.kind == Accounts::EntryKind::Account) ++n;
        return n;
    }

    static inline std::string root_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<AccountFolder> folder_;
    std::unique_ptr<RememberBar> bar_;
    int relayouts_ = 0;
};

TEST_F(RememberBarTest, RecordsThatCannotBeSavedNeverShowTheBar) {
    // quoted and shortName start as accepted records and are altered afterwards, one to a password
    // containing a quote and the other to a two-character user name.
    App::LoginInfo quoted = *App::AcceptTypedLogin(Login());
    App::LoginInfo::SetText(quoted.passWd, "it's");
    App::LoginInfo shortName = *App::AcceptTypedLogin(Login());
    App::LoginInfo::SetText(shortName.userName, "al");
    const std::string good = Bytes(*App::AcceptTypedLogin(Login()));
    // Payloads tried: an empty one, a truncated good record, a good record with one extra byte,
    // and the two altered records; none may show the bar or leave an offer pending.
    for (const std::string& payload :
         {std::string(), good.substr(0, 8619), good + "x", Bytes(quoted), Bytes(shortName)}) {
        Offer(payload);
        EXPECT_FALSE(Shown()) << payload.size();
        EXPECT_FALSE(bar_->Offered());
    }
    // No rejected record asked for a relayout.
    EXPECT_EQ(relayouts_, 0);
}

TEST_F(RememberBarTest, OkAddsTheAccountAndCancelOrCloseDropIt) {
    Offer(Bytes(*App::AcceptTypedLogin(Login())));
    ASSERT_TRUE(Shown());
    // The bar stores the sending tab's id, 9 from Offer's default, as the layout's tag.
    EXPECT_EQ(frame_->FindControl("rememberPasswordLayout")->GetTag(), 9u);
    EXPECT_NE(frame_->FindControl("rememberPasswordText")->GetText().find("alice"),
              std::string::npos);
    const std::size_t before = Accounts();
    Click("rememberOkBtn");
    EXPECT_FALSE(Shown());
    ASSERT_EQ(Accounts(), before + 1);
    const auto& entries = folder_->Model().Entries();
    // The search runs from the end, so the account found is the most recently added one.
    const auto& added = *std::find_if(entries.rbegin(), entries.rend(), [](const auto& e) {
        return e.kind == Accounts::EntryKind::Account;
    });
    EXPECT_EQ(added.title, std::string(Accounts::kUngroupedTitle));
    EXPECT_EQ(added.record["url"], "http://game.example/login");
    EXPECT_EQ(added.record["title"], "Game - Login");
    EXPECT_EQ(added.record["pageUserId"], "account");
    EXPECT_EQ(added.record["pagePasswordId"], "pw");
    EXPECT_EQ(added.record["userName"], "alice");
    EXPECT_EQ(added.record["password"], "s3cret");

    for (const char* dismiss : {"rememberCancelBtn", "rememberCloseBtn"}) {
        // Each dismissal gets a fresh offer for another user; the count must stay at before + 1.
        Offer(Bytes(*App::AcceptTypedLogin(Login("bob"))));
        ASSERT_TRUE(Shown()) << dismiss;
        Click(dismiss);
        EXPECT_FALSE(Shown()) << dismiss;
        EXPECT_FALSE(bar_->Offered()) << dismiss;
        Click("rememberOkBtn");  // nothing offered: nothing added
        EXPECT_EQ(Accounts(), before + 1) << dismiss;
    }
}

}  // namespace
}  // namespace Lumoba::Frame
