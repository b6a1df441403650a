// The home tab's process signs in and out for real: the LumobaBox program started
// as the home tab's browser process (tab 0), the reference service program, and
// this test standing in for the main frame window and the login dialog.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/users_property_tree_mgr.h"
#include "tests/e2e/e2e_support.h"
#include "tests/server/router_query_builder.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace P = Lumoba::Protocol;
namespace Platform = Lumoba::Platform;

namespace {

constexpr const char* kUser = "player81";
// Holds a single quote, a backslash and a double quote, so the sign-in path must carry them
// through JSON unchanged. The first test also searches the log and the command line for it.
constexpr const char* kPassword = "o'k\\pw\"1";
// A non-ASCII nickname. ExpectSignedInAs compares it with the success payload.
constexpr const char* kNick = "夜行者";

// A window of this process that records what it gets.
class Recorder {
  public:
    // One record per message the window receives, kept in arrival order.
    struct Message {
        Platform::UINT msg;
        Platform::WPARAM wParam;
        Platform::LPARAM lParam;
        std::string payload;
    };
    // The handler answers every message with 1 and appends it to `got`, so tests read what arrived
    // only after SpinUntil has dispatched it.
    Recorder() {
        hwnd_ = Platform::CreateMessageWindow(
            [this](Platform::HWND, Platform::UINT msg, Platform::WPARAM w, Platform::LPARAM l) {
                Message m{msg, w, l, {}};
                if (msg == Platform::WM_COPYDATA) {
                    // The COPYDATASTRUCT pointer is not kept. Its bytes go into payload and lParam
                    // is stored as 0.
                    const auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(l);
                    m.lParam = 0;
                    // With cbData 0, lpData is never read and payload stays empty.
                    if (cds->cbData)
                        m.payload.assign(static_cast<const char*>(cds->lpData), cds->cbData);
                }
                got.push_back(std::move(m));
                return Platform::LRESULT{1};
            });
    }
    ~Recorder() { Platform::DestroyMessageWindow(hwnd_); }
    Platform::HWND hwnd() const { return hwnd_; }

    // Payloads of the WM_COPYDATA messages whose wParam equals `code`, in arrival order,
    // duplicates included.
    std::vector<std::string> Copies(Platform::WPARAM code) const {
        std::vector<std::string> out;
        for (const auto& m : got)
            if (m.msg == Platform::WM_COPYDATA && m.wParam == code) out.push_back(m.payload);
        return out;
    }
    // The lParam of each login-request-done message, in order. Tests compare the whole vector, so
    // an extra or reordered ack fails them.
    std::vector<Platform::LPARAM> Acks() const {
        std::vector<Platform::LPARAM> out;
        for (const auto& m : got)
            if (m.msg == P::WM_LUMOBA_LOGIN_REQUEST_DONE) out.push_back(m.lParam);
        return out;
    }
    // wParam of the first register-tab message whose lParam low word is 0. Returns 0 while none
    // has come, which StartHome polls on.
    Platform::HWND RegisteredWindow() const {
        for (const auto& m : got)
            if (m.msg == P::WM_LUMOBA_REGISTER_TAB && Platform::LOWORD(m.lParam) == 0)
                return static_cast<Platform::HWND>(m.wParam);
        return 0;
    }

    // Public so SetUp and the tests can clear it between steps.
    std::vector<Message> got;

  private:
    Platform::HWND hwnd_ = 0;
};

// Serves this process's windows until `done` or the time-out.
bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    // `done` is checked before each pass, so a condition that already holds returns true at once.
    // On time-out the result is false, which some tests expect.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Dispatches at most one pending event without blocking, then sleeps 2 ms, so the
        // recorders' handlers run on this thread.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

// One temporary home, service and pair of windows for the suite: this process's
// bus endpoint opens once, in the home's runtime folder, where the child looks.
class HomeLoginTest : public ::testing::Test {
  protected:
    // Home is applied before the thread is attached and the windows and service are created. The
    // user is registered once, for both tests.
    static void SetUpTestSuite() {
        home_ = new TempHome;
        home_->Apply();
        Platform::AttachThreadToMainContext();
        frame_ = new Recorder;
        dialog_ = new Recorder;
        service_ = new Service(*home_);
        RegisterUser();
    }
    // Deletes in the reverse order of creation.
    static void TearDownTestSuite() {
        delete service_;
        delete dialog_;
        delete frame_;
        delete home_;
    }
    void SetUp() override {
        frame_->got.clear();
        dialog_->got.clear();
        // The error_code overload makes a missing users file a no-op. Removing it keeps a
        // remembered account from one test out of the next.
        std::error_code ec;
        std::filesystem::remove(Lumoba::Utils::UsersFilePath(), ec);
    }
    void TearDown() override {
        // Ends the child before the final spin, so its last messages are dispatched now.
        box_.reset();
        // What the ended process sent last is handled here, not in the next test.
        SpinUntil([] { return false; }, 300ms);
    }

    static void RegisterUser() {
        // Registers the account over the service's /router endpoint with a 10 s time-out.
        Lumoba::Server::Testing::RouterQuery q{
            "user.register", {{"userName", kUser}, {"password", kPassword}, {"nickname", kNick}}};
        q.excluded = {"password"};
        const Poco::URI uri(service_->url());
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        session.setTimeout(Poco::Timespan(10, 0));
        Poco::Net::HTTPRequest request("GET", "/router?" + q.Build());
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::string body;
        Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
        const auto reply = Platform::ParseJson(body);
        // An ASSERT here leaves only this function. userId_ then stays 0, and ExpectSignedInAs
        // fails on it.
        ASSERT_TRUE(reply && (*reply)["userId"].isIntegral()) << body;
        userId_ = (*reply)["userId"].asInt64();
    }

    // The home tab's browser process, its frame window the recorder; its window.
    Platform::HWND StartHome() {
        // `h:` passes the frame recorder's window and `p:` this process's id; the child's
        // registration reaches the frame recorder.
        const std::vector<std::string> argv = {LumobaBoxPath().string(),
                                               "--browser",
                                               service_->url() + "/portlets",
                                               "c:",
                                               "h:" + std::to_string(frame_->hwnd()),
                                               "p:" + std::to_string(::getpid()),
                                               "n:0",
                                               "e:0"};
        box_ = std::make_unique<Process>(
            argv, home_->path() / "home.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
        // The wait's result is ignored. After 60 s without registration this returns 0, which the
        // callers assert against.
        SpinUntil([&] { return frame_->RegisteredWindow() != 0; });
        return frame_->RegisteredWindow();
    }

    void Send(Platform::HWND home, Platform::WPARAM code, const std::string& json) {
        // SendCopyData is expected to return 0 for every request, malformed ones included.
        EXPECT_EQ(Platform::SendCopyData(home, code, 0, json), 0);
    }

    std::string LoginJson(const std::string& password) const {
        Json::Value v(Json::objectValue);
        v["userName"] = kUser;
        v["password"] = password;
        // The dialog recorder's window goes in the request, and the tests expect an ack of 1
        // there.
        v["hwnd"] = Json::UInt64(dialog_->hwnd());
        return Platform::CompactJson(v);
    }
    std::string LogoutJson() const {
        Json::Value v(Json::objectValue);
        v["jsCode"] = "document.getElementById(\"loginForm\").submit()";
        v["hwnd"] = Json::UInt64(dialog_->hwnd());
        return Platform::CompactJson(v);
    }

    void ExpectSignedInAs(const std::string& payload) {
        const auto json = Platform::ParseJson(payload);
        ASSERT_TRUE(json && json->isObject()) << payload;
        EXPECT_EQ((*json)["userId"].asInt64(), userId_);
        EXPECT_EQ((*json)["userName"].asString(), kUser);
        EXPECT_EQ((*json)["nickName"].asString(), kNick);
    }

    // Suite-wide state shared by both tests. Only box_ is per test.
    static inline TempHome* home_ = nullptr;
    static inline Service* service_ = nullptr;
    static inline std::int64_t userId_ = 0;
    static inline Recorder* frame_ = nullptr;
    static inline Recorder* dialog_ = nullptr;
    std::unique_ptr<Process> box_;
};

TEST_F(HomeLoginTest, DialogRequestsSignInAndOutAndBadOnesAreIgnored) {
    const Platform::HWND home = StartHome();
    ASSERT_NE(home, 0u);

    // Malformed requests: no answer, no crash.
    for (const std::string bad : {"{\"userName\":\"player81\",\"password\":", "[1,2]",
                                  "{\"userName\":81,\"password\":\"x\",\"hwnd\":1}", ""}) {
        Send(home, P::CD_WEB_LOGIN, bad);
    }
    // jsCode as an array instead of a string.
    Send(home, P::CD_WEB_LOGOUT, "{\"jsCode\":[]}");
    // Passes only if 3 s go by with no ack to either recorder.
    EXPECT_FALSE(
        SpinUntil([&] { return !dialog_->Acks().empty() || !frame_->Acks().empty(); }, 3s));
    EXPECT_TRUE(IsRunning(box_->pid()));

    // Each step waits until the previous answer page has completed, which the
    // owner is told with lParam 0 (no script to run there).
    auto ownerAcks = [&](std::size_t n) {
        // Waits for at least n acks on the frame, then requires exactly n, all 0.
        return SpinUntil([&] { return frame_->Acks().size() >= n; }) &&
               frame_->Acks() == std::vector<Platform::LPARAM>(n, 0);
    };

    // The right password, with its quote, backslash and double quote.
    Send(home, P::CD_WEB_LOGIN, LoginJson(kPassword));
    // The home log is printed on failure.
    ASSERT_TRUE(SpinUntil([&] { return !frame_->Copies(P::CD_LOGIN_SUCCESS).empty(); }))
        << ReadFileText(home_->path() / "home.log");
    ExpectSignedInAs(frame_->Copies(P::CD_LOGIN_SUCCESS)[0]);
    // The dialog's single ack carries 1.
    EXPECT_EQ(dialog_->Acks(), std::vector<Platform::LPARAM>{1});
    ASSERT_TRUE(ownerAcks(1));

    // Cleared so the next check counts only the logout's ack.
    dialog_->got.clear();
    Send(home, P::CD_WEB_LOGOUT, LogoutJson());
    ASSERT_TRUE(SpinUntil([&] { return !frame_->Copies(P::CD_LOGOUT).empty(); }));
    // The owner's ack count runs on across steps: 1 after sign-in, 2 after sign-out, 3 after the
    // failed sign-in.
    EXPECT_EQ(dialog_->Acks(), std::vector<Platform::LPARAM>{1});
    ASSERT_TRUE(ownerAcks(2));

    // A wrong password: the service's page reports the error.
    dialog_->got.clear();
    Send(home, P::CD_WEB_LOGIN, LoginJson("o'k\\pw\"2"));
    ASSERT_TRUE(SpinUntil([&] { return !frame_->Copies(P::CD_LOGIN_ERROR).empty(); }));
    EXPECT_EQ(frame_->Copies(P::CD_LOGIN_ERROR)[0], "用户名或密码错误");
    // Still the one success from the first sign-in.
    EXPECT_EQ(frame_->Copies(P::CD_LOGIN_SUCCESS).size(), 1u);
    EXPECT_EQ(dialog_->Acks(), std::vector<Platform::LPARAM>{1});
    ASSERT_TRUE(ownerAcks(3));

    // The password stayed out of the process's command line and its log.
    EXPECT_EQ(ReadFileText(home_->path() / "home.log").find(kPassword), std::string::npos);
    // Only the password's first three characters are searched in the child's /proc cmdline.
    EXPECT_EQ(ReadFileText("/proc/" + std::to_string(box_->pid()) + "/cmdline").find("o'k"),
              std::string::npos);
}

TEST_F(HomeLoginTest, RememberedAccountSignsInAtStart) {
    {
        // The block closes, destroying the manager, before the file is read back and the child
        // starts.
        Lumoba::Utils::CUsersPropertyTreeMgr users(Lumoba::Utils::UsersFilePath());
        users.Table()[kUser] = std::string(kPassword);
        users.lastLoginUserName = kUser;
        users.lastLoginPassword = kPassword;
        users.autoLoginUserName = kUser;
        users.autoLoginPassword = kPassword;
    }
    // Compared at the end: the sign-in at start leaves the users file as it was.
    const std::string before = ReadFileText(Lumoba::Utils::UsersFilePath());
    ASSERT_NE(StartHome(), 0u);
    ASSERT_TRUE(SpinUntil([&] { return !frame_->Copies(P::CD_LOGIN_SUCCESS).empty(); }));
    ExpectSignedInAs(frame_->Copies(P::CD_LOGIN_SUCCESS)[0]);
    // No dialog: the owner is told, first after the script, then after the answer page.
    ASSERT_TRUE(SpinUntil([&] { return frame_->Acks().size() >= 2; }));
    // The owner gets 1 first and 0 second, in that order.
    EXPECT_EQ(frame_->Acks(), (std::vector<Platform::LPARAM>{1, 0}));
    EXPECT_EQ(ReadFileText(Lumoba::Utils::UsersFilePath()), before);
}

}  // namespace
