// The sign-in report and what follows a sign-in in the main window: the user id
// of 64 bits, the title bar's name, the router's user, the account tree kept, and
// the avatar downloaded and shown only for the sign-in that asked for it.
#include "frame/sign_in_session.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "frame/login_report.h"
#include "frame/main_frame.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/service/http_fixture.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {
namespace {

namespace fs = std::filesystem;
using Testing::FromOtherThread;
using Testing::RunFor;
using Testing::RunUntil;

// ParseJson gives an optional, and this dereferences it without a check, so Parse only suits texts
// that are valid JSON; the four avatar replies passed to it below all are.
Json::Value Parse(const char* text) { return *Platform::ParseJson(text); }

// The last row has no userId at all, and every row must still give a report: an id that is missing
// or not an exact 64-bit integer turns into -1 rather than rejecting the sign-in.
TEST(LoginReportTest, UserIds) {
    struct Case {
        const char* json;
        std::int64_t id;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it passes only if the number is
    // read as an integer. 9007199254740992.0 is 2^53, which a double holds exactly, so an integral
    // double is accepted. "99999999999999999999" is above the int64 maximum of about 9.22e18.
    const Case cases[] = {
        {R"({"userId": 42})", 42},
        {R"({"userId": 9007199254740993})", 9007199254740993},  // beyond 2^53, exact as an integer
        {R"({"userId": "9007199254740993"})", 9007199254740993},
        {R"({"userId": " 17 "})", 17},
        {R"({"userId": 9007199254740992.0})", 9007199254740992},
        {R"({"userId": 1.5})", -1},
        {R"({"userId": 1e300})", -1},
        {R"({"userId": "12abc"})", -1},
        {R"({"userId": ""})", -1},
        {R"({"userId": "99999999999999999999"})", -1},  // beyond 64 bits
        {R"({"userId": true})", -1},
        {R"({"userId": null})", -1},
        {R"({"userName": "u"})", -1},
    };
    // The JSON text is streamed with each check, so a failure names the row it came from.
    for (const Case& c : cases) {
        const auto report = ParseLoginReport(c.json);
        ASSERT_TRUE(report) << c.json;
        EXPECT_EQ(report->userId, c.id) << c.json;
    }
}

// DisplayName takes nickName only when it is a string. A nickName of 7 falls back to userName, and
// texts that are empty, not JSON, an array, a bare string or cut off give no report at all.
TEST(LoginReportTest, NamesAndTextsThatAreNotReports) {
    const auto report = ParseLoginReport(R"({"userId":1,"userName":"player","nickName":"小明"})");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->userName, "player");
    EXPECT_EQ(DisplayName(*report), "小明");
    const auto noNick = ParseLoginReport(R"({"userId":1,"userName":"player","nickName":7})");
    ASSERT_TRUE(noNick);
    EXPECT_EQ(DisplayName(*noNick), "player");
    for (const char* text : {"", "not json", "[1,2]", "\"text\"", "{\"userId\":"})
        EXPECT_FALSE(ParseLoginReport(text)) << text;
}

// A PNG of one colour.
std::string PngBytes() {
    // This is a 24×24 RGB picture with 8 bits per sample and no alpha. gdk_pixbuf_save_to_buffer
    // hands back a GLib-allocated buffer, which is copied into the string and then released with
    // g_free.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 24, 24);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* data = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, "png", nullptr, nullptr);
    std::string bytes(data, size);
    g_free(data);
    g_object_unref(pixbuf);
    return bytes;
}

class SignInSessionTest : public ::testing::Test {
  protected:
    // The static root makes the XDG folders get redirected only once per test process. gtk_init
    // and the skin root must be in place before the first window is created.
    static void SetUpTestSuite() {
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-sign-in-test").string();
        ASSERT_FALSE(root.empty());
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    // The handler runs on the server's thread, which is why requests_ is atomic. For /slow.png the
    // count rises only after the 700 ms sleep, so waiting for requests_ == 1 also waits out the
    // delay.
    void SetUp() override {
        server_ = std::make_unique<Testing::HttpFixture>(
            [this](Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
                const std::string uri = request.getURI();
                if (uri == "/slow.png") std::this_thread::sleep_for(std::chrono::milliseconds(700));
                ++requests_;
                if (uri == "/avatar.png" || uri == "/slow.png") {
                    response.setContentType("image/png");
                    response.send() << png_;
                } else {
                    response.setContentType("text/plain");
                    response.send() << "not a picture";
                }
            });
        MainFrameHooks hooks;
        frame_ = std::make_unique<CMainFrame>(std::move(hooks));
        frame_->Create(nullptr, "LumobaBox");
        g_object_ref(frame_->GetGtkWindow());
        frame_->ShowWindow();
        // The session writes avatar files into the temporary icons_ folder, and its window lookup
        // returns 0 for every id. Install runs only after the frame exists and is shown.
        session_ = std::make_unique<SignInSession>(*frame_, icons_.path(),
                                                   [](int) { return Platform::HWND{0}; });
        session_->Install();
    }

    // The session goes first and the server last. Per SessionGoesWhileADownloadRuns, resetting the
    // session waits for a running download, and that download can still reach the server.
    void TearDown() override {
        session_.reset();
        frame_.reset();
        server_.reset();
    }

    // The report reaches the frame as a copy-data message sent through FromOtherThread. The tests
    // assert right after SignIn returns, so the frame has handled the message by then.
    void SignIn(const std::string& json) {
        FromOtherThread([&] {
            return Platform::SendCopyData(frame_->GetHwnd(), Protocol::CD_LOGIN_SUCCESS, 0, json);
        });
    }
    void SignOut() {
        FromOtherThread(
            [&] { return Platform::SendCopyData(frame_->GetHwnd(), Protocol::CD_LOGOUT, 0, ""); });
    }
    // The avatar control's background file stays "LUMOBA_DEAULT_AVATAR_BG.png" until a downloaded
    // picture replaces it.
    std::string AvatarFile() const { return frame_->FindControl("avatar")->GetBkImage().file; }
    Json::Value AvatarReply(const std::string& path) const {
        Json::Value reply(Json::objectValue);
        reply["avatarUrl"] = server_->Url(path);
        return reply;
    }

    // png_ is built when the fixture is constructed, before SetUp starts the server whose handler
    // sends it.
    const std::string png_ = PngBytes();
    Testing::TempFolder icons_;
    std::atomic<int> requests_{0};
    std::unique_ptr<Testing::HttpFixture> server_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<SignInSession> session_;
};

// The id arrives as a string above 2^53 and must reach both the frame and the router unchanged.
// Signing out puts both back to -1, swaps the name for the sign-in prompt and clears userName.
TEST_F(SignInSessionTest, SignInShowsTheNameAndSetsTheRoutersUser) {
    SignIn(R"({"userId":"9007199254740993","userName":"player","nickName":"小明"})");
    ASSERT_TRUE(frame_->IsLoggedIn());
    EXPECT_EQ(frame_->UserId(), 9007199254740993);
    EXPECT_EQ(frame_->Router().CurrentUserId(), 9007199254740993);
    EXPECT_FALSE(frame_->FindControl("promptLogin")->IsVisible());
    EXPECT_TRUE(frame_->FindControl("userNickName")->IsVisible());
    EXPECT_EQ(frame_->FindControl("userNickName")->GetText(), "小明");

    SignOut();
    EXPECT_EQ(frame_->UserId(), -1);
    EXPECT_EQ(frame_->Router().CurrentUserId(), -1);
    EXPECT_FALSE(frame_->FindControl("userNickName")->IsVisible());
    EXPECT_TRUE(frame_->FindControl("promptLogin")->IsVisible());
    EXPECT_EQ(frame_->Login().userName, "");
}

// For user 7 the file is AvatarFilePath(icons_, 7). Its permission bits must be exactly owner read
// and write.
TEST_F(SignInSessionTest, AvatarIsDownloadedAndShownThenResetAtSignOut) {
    SignIn(R"({"userId":7,"userName":"player","nickName":"n"})");
    session_->OnAvatarReply(AvatarReply("/avatar.png"));
    const std::string expected = AvatarFilePath(icons_.path(), 7).string();
    ASSERT_TRUE(RunUntil([&] { return AvatarFile() == expected; }, 5000)) << AvatarFile();
    EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    SignOut();
    EXPECT_EQ(AvatarFile(), "LUMOBA_DEAULT_AVATAR_BG.png");
}

// The text reply counts as one request but is never shown. The 300 ms waits give a wrongly shown
// picture or a stray fetch time to appear.
TEST_F(SignInSessionTest, AvatarsThatMustNotBeShown) {
    SignIn(R"({"userId":7,"userName":"player"})");
    // Not a picture: downloaded, but the default stays.
    session_->OnAvatarReply(AvatarReply("/text"));
    ASSERT_TRUE(RunUntil([&] { return requests_ == 1; }, 5000));
    RunFor(300);
    EXPECT_EQ(AvatarFile(), "LUMOBA_DEAULT_AVATAR_BG.png");
    // Addresses that are not http(s), and replies without an address: nothing is fetched.
    for (const char* reply : {R"({"avatarUrl":"file:///etc/passwd"})", R"({"avatarUrl":3})",
                              R"({"code":"1","message":"x"})", "[]"})
        session_->OnAvatarReply(Parse(reply));
    RunFor(300);
    EXPECT_EQ(requests_, 1);
    // Signed out: the reply is dropped.
    SignOut();
    session_->OnAvatarReply(AvatarReply("/avatar.png"));
    RunFor(300);
    EXPECT_EQ(requests_, 1);
}

// User 7's slow download finishes about 700 ms later, while user 8 is signed in. The test waits
// until the server has counted that request, then gives the result another 500 ms to be shown
// wrongly.
TEST_F(SignInSessionTest, AvatarOfAnEarlierSignInIsDropped) {
    SignIn(R"({"userId":7,"userName":"first"})");
    session_->OnAvatarReply(AvatarReply("/slow.png"));
    SignOut();
    SignIn(R"({"userId":8,"userName":"second"})");
    ASSERT_TRUE(RunUntil([&] { return requests_ == 1; }, 5000));
    RunFor(500);
    EXPECT_EQ(AvatarFile(), "LUMOBA_DEAULT_AVATAR_BG.png");
}

// The session is reset about 100 ms into the server's 700 ms sleep.
TEST_F(SignInSessionTest, SessionGoesWhileADownloadRuns) {
    SignIn(R"({"userId":7,"userName":"player"})");
    session_->OnAvatarReply(AvatarReply("/slow.png"));
    RunFor(100);
    session_.reset();  // waits for the download; its late message finds no owner
    RunFor(300);
    EXPECT_EQ(AvatarFile(), "LUMOBA_DEAULT_AVATAR_BG.png");
}

}  // namespace
}  // namespace Lumoba::Frame
