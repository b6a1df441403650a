// The home tab's hidden login browser against the real reference service: a home
// web window (tab 0) of this process, whose hidden view signs in and out through the
// service's pages, the login bridge reporting to a stand-in frame window and the
// acknowledgements going to a stand-in dialog window.
#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core_web_thread_mgr.h"
#include "browser/hidden_login_browser.h"
#include "browser/script_bridge_setup.h"
#include "browser/web_window_host.h"
#include "helpers/recording_frame.h"
#include "helpers/web_view_harness.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "server/password_hasher.h"
#include "server/reference_service.h"
#include "server/service_store.h"
#include "service/service_endpoints.h"
#include "stores/users_property_tree_mgr.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Web {
namespace {

namespace fs = std::filesystem;
namespace P = Protocol;
using Test::ReceivedMessage;
using Test::RecordingFrame;
using Test::SpinUntil;

// The characters that broke the pasted-in script: a quote, a backslash, a double quote.
constexpr const char* kUser = "player71";
// The password holds a single quote, a backslash and a double quote, so a sign-in only succeeds if
// those characters reach the page unchanged; the wrong-password test changes only the case of the
// last letter.
constexpr const char* kPassword = "it's\\a\"pw";
// A non-ASCII nickname, so the success payload is checked to carry UTF-8 text intact through the
// bridge.
constexpr const char* kNick = "萤火虫";
// Upper bound in milliseconds for every wait on the engine or the service, 30 seconds.
constexpr int kWaitMs = 30000;

// The logout requests carry this script, which submits the page's loginForm element; the tests
// expect CD_LOGOUT at the frame after it runs.
const std::string kLogoutScript = "document.getElementById(\"loginForm\").submit()";

// Builds the copy-data body of a sign-in request; the reply window goes out as an unsigned JSON
// integer, the form ParseLoginRequest takes as a reply window (text, negative or fractional
// handles become 0 there).
std::string LoginJson(const std::string& user, const std::string& password, Platform::HWND hwnd) {
    Json::Value v(Json::objectValue);
    v["userName"] = user;
    v["password"] = password;
    v["hwnd"] = Json::UInt64(hwnd);
    return Platform::CompactJson(v);
}

// Builds the logout body: the script to run and the window to acknowledge.
std::string LogoutJson(Platform::HWND hwnd) {
    Json::Value v(Json::objectValue);
    v["jsCode"] = kLogoutScript;
    v["hwnd"] = Json::UInt64(hwnd);
    return Platform::CompactJson(v);
}

// Keeps, in arrival order, the WM_COPYDATA messages a window recorded whose wParam is the given
// code, so tests can count reports and read their payloads.
std::vector<ReceivedMessage> Copies(const RecordingFrame& w, Platform::WPARAM code) {
    std::vector<ReceivedMessage> out;
    for (const auto& m : w.received)
        if (m.msg == Platform::WM_COPYDATA && m.wParam == code) out.push_back(m);
    return out;
}

// Lists the lParam of each WM_LUMOBA_LOGIN_REQUEST_DONE with wParam 0 that a window received, in
// order; in these tests 1 follows a request whose script ran and 0 an answer page with no script
// or a request that was not carried out.
std::vector<Platform::LPARAM> Acks(const RecordingFrame& w) {
    std::vector<Platform::LPARAM> out;
    for (const auto& m : w.received)
        if (m.msg == P::WM_LUMOBA_LOGIN_REQUEST_DONE && m.wParam == 0) out.push_back(m.lParam);
    return out;
}

// ---- Fixture ----------------------------------------------------------------------

class HiddenLoginTest : public ::testing::Test {
  protected:
    // Runs once per suite: XDG folders point at a temporary root, GTK starts on this thread, the
    // store gets the single account, then the service starts and the client's endpoints are aimed
    // at it.
    static void SetUpTestSuite() {
        root_ = Lumoba::Testing::UseTemporaryXdgFolders("lumoba_login");
        ASSERT_FALSE(root_.empty());
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();

        Server::ServiceConfig config;
        // Port 0 lets the service take any free port; the real address reaches the client through
        // BaseUrl below.
        config.port = 0;
        config.dataDir = root_ / "service";
        config.cataloguePath = LUMOBA_SOURCE_DIR "/server/catalogue.json";
        config.upgradePath = LUMOBA_SOURCE_DIR "/server/upgrade.json";
        config.pagesDir = LUMOBA_SOURCE_DIR "/server/pages";
        std::string error;
        {
            // The store lives only in this block, so it is destroyed before the service is started
            // on the same dataDir.
            auto store = Server::ServiceStore::Open(config.dataDir, error);
            ASSERT_TRUE(store) << error;
            // The stored hash is made from kPassword as written, so the sign-in tests pass only if
            // the request delivers these exact characters.
            const auto hash = Server::PasswordHasher::Hash(kPassword);
            ASSERT_TRUE(hash);
            const auto user = store->CreateUser(kUser, kNick, *hash);
            ASSERT_EQ(user.status, Server::StoreStatus::Ok);
            // Kept so the userId in the success payload can be compared with the id the store
            // gave.
            userId_ = user.value.id;
        }
        // release() leaves ownership with the raw static pointer, which TearDownTestSuite deletes.
        service_ = Server::ReferenceService::Start(config, error).release();
        ASSERT_TRUE(service_) << error;
        // Set before ReloadEndpoints so the endpoints see the address chosen by Start, which is
        // known only now.
        setenv(Service::kServiceUrlVariable, service_->BaseUrl().c_str(), 1);
        Service::ReloadEndpoints();
    }
    static void TearDownTestSuite() {
        // The service is deleted before root_ is removed, since its data folder lies under root_;
        // the error_code overload keeps a failed removal from throwing.
        delete service_;
        service_ = nullptr;
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void SetUp() override {
        // Each test starts without a users file, so no remembered account signs in unless the test
        // writes one.
        fs::remove(Utils::UsersFilePath());
        // The login context is built on the ephemeral context's website data manager, so the
        // session cookie set in the hidden view is the one HasSessionCookie reads through
        // context_.
        context_ = webkit_web_context_new_ephemeral();
        loginContext_ = webkit_web_context_new_with_website_data_manager(
            webkit_web_context_get_website_data_manager(context_));
        // Only the login context gets the script bridge, which reports to frame_ for tab 0, the
        // home tab.
        ScriptBridgeConfig bridge;
        bridge.kind = BridgeKind::Test;
        bridge.frameWindow = frame_.hwnd();
        bridge.tabId = 0;
        bridge.extensionsFolder = Lumoba::Test::BuiltExtensionsFolder();
        ConfigureScriptBridge(loginContext_, bridge);
        WebWindowEnvironment env;
        env.context = context_;
        env.loginContext = loginContext_;
        env.watchHangs = false;
        host_ = std::make_unique<WebWindowHost>(env);
        // The thread manager singleton also targets frame_; TearDown destroys it so each test
        // starts with a fresh one.
        App::Core_WebThreadMgr::GetInstance()->frameWindow = frame_.hwnd();
    }
    void TearDown() override {
        // The host goes first, while the contexts it was given still hold their references.
        host_.reset();
        g_object_unref(loginContext_);
        g_object_unref(context_);
        App::Core_WebThreadMgr::Destroy();
    }

    // The home tab's window, showing about:blank.
    _New_ActiveCoreImpl* OpenHome() {
        // Creates tab 0 on about:blank and returns its window from the host, or null when creation
        // fails, so tests ASSERT on the result.
        if (!App::Core_WebThreadMgr::GetInstance()->CreateWebThread(0, "about:blank", 0, -1, "",
                                                                    false, {}))
            return nullptr;
        return host_->Find(0);
    }

    void Send(_New_ActiveCoreImpl* home, Platform::WPARAM code, const std::string& json) {
        // Every request, well-formed or not, is expected to be answered with 0 by the home window.
        EXPECT_EQ(Platform::SendCopyData(home->window(), code, 0, json), 0);
    }

    // True once frame_ has at least count copy-data messages with this code, false after kWaitMs.
    bool WaitCopy(Platform::WPARAM code, std::size_t count = 1) {
        return SpinUntil([&] { return Copies(frame_, code).size() >= count; }, kWaitMs);
    }

    // Whether the shared website data holds the service's session cookie.
    bool HasSessionCookie() {
        // Filled by the asynchronous callback: done ends the spin and found is the answer; on a
        // timeout found stays false.
        struct Wait {
            bool done = false;
            bool found = false;
        } wait;
        WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
            webkit_web_context_get_website_data_manager(context_));
        // Asks only for the cookies that apply to the service's root address.
        webkit_cookie_manager_get_cookies(
            cookies, Service::ServiceUrl("/").c_str(), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* w = static_cast<Wait*>(data);
                GList* list = webkit_cookie_manager_get_cookies_finish(
                    WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                for (GList* l = list; l; l = l->next) {
                    auto* cookie = static_cast<SoupCookie*>(l->data);
                    // Only a non-empty lumoba_session counts, so a cookie cleared to an empty
                    // value reads as signed out.
                    if (std::string(soup_cookie_get_name(cookie)) == "lumoba_session" &&
                        *soup_cookie_get_value(cookie))
                        w->found = true;
                }
                // The returned list and each cookie in it belong to the caller, so both are freed
                // here.
                g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
                w->done = true;
            },
            &wait);
        SpinUntil([&] { return wait.done; }, kWaitMs);
        return wait.found;
    }

    // Suite-wide state filled by SetUpTestSuite; inline statics need no definition outside the
    // class.
    static inline fs::path root_;
    static inline Server::ReferenceService* service_ = nullptr;
    static inline std::int64_t userId_ = 0;
    // frame_ receives the bridge's reports and the owner's acknowledgements; dialog_ is the reply
    // window named in requests.
    RecordingFrame frame_;
    RecordingFrame dialog_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebContext* loginContext_ = nullptr;
    std::unique_ptr<WebWindowHost> host_;
};

// ---- Tests --------------------------------------------------------------------------

TEST_F(HiddenLoginTest, SignInAndOutReportThroughTheBridgeAndAcknowledgeTheDialog) {
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->hiddenLogin(), nullptr);
    // Nothing remembered: the hidden browser loads nothing at start.
    EXPECT_FALSE(SpinUntil([&] { return !Acks(frame_).empty(); }, 1500));

    Send(home, P::CD_WEB_LOGIN, LoginJson(kUser, kPassword, dialog_.hwnd()));
    ASSERT_TRUE(WaitCopy(P::CD_LOGIN_SUCCESS)) << "no LoginInSuccess";
    const auto success = Copies(frame_, P::CD_LOGIN_SUCCESS);
    ASSERT_EQ(success.size(), 1u);
    // dwData is expected to be 0, the tab id given to the bridge in SetUp.
    EXPECT_EQ(success[0].dwData, 0u);
    const auto json = Platform::ParseJson(success[0].payload);
    ASSERT_TRUE(json && json->isObject()) << success[0].payload;
    EXPECT_EQ((*json)["userId"].asInt64(), userId_);
    EXPECT_EQ((*json)["userName"].asString(), kUser);
    EXPECT_EQ((*json)["nickName"].asString(), kNick);
    EXPECT_TRUE(Copies(frame_, P::CD_LOGIN_ERROR).empty());
    // The dialog was told once that the request was carried out; the answer page's
    // completion goes to the owner, with no script to run.
    EXPECT_EQ(Acks(dialog_), std::vector<Platform::LPARAM>{1});
    ASSERT_TRUE(SpinUntil([&] { return !Acks(frame_).empty(); }, kWaitMs));
    EXPECT_EQ(Acks(frame_), std::vector<Platform::LPARAM>{0});
    // The session cookie in the shared data manager shows the sign-in reached the service.
    EXPECT_TRUE(HasSessionCookie());
    // The password went in the POST body, never in an address.
    const char* uri = webkit_web_view_get_uri(home->hiddenLogin()->view());
    ASSERT_NE(uri, nullptr);
    EXPECT_EQ(std::string(uri), Service::ServiceUrl("/static/pages/client/login"));

    // Cleared so the logout's acknowledgement is counted on its own.
    dialog_.received.clear();
    Send(home, P::CD_WEB_LOGOUT, LogoutJson(dialog_.hwnd()));
    ASSERT_TRUE(WaitCopy(P::CD_LOGOUT)) << "no LoginOut";
    EXPECT_EQ(Acks(dialog_), std::vector<Platform::LPARAM>{1});
    EXPECT_TRUE(SpinUntil([&] { return !HasSessionCookie(); }, kWaitMs));
}

// Sends a password that differs only in its last letter's case, then the right one at once.
TEST_F(HiddenLoginTest, WrongPasswordReportsLoginInError) {
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    Send(home, P::CD_WEB_LOGIN, LoginJson(kUser, "it's\\a\"pW", dialog_.hwnd()));
    ASSERT_TRUE(WaitCopy(P::CD_LOGIN_ERROR)) << "no LoginInError";
    // The error payload is compared as plain text, not as JSON.
    EXPECT_EQ(Copies(frame_, P::CD_LOGIN_ERROR)[0].payload, "用户名或密码错误");
    EXPECT_TRUE(Copies(frame_, P::CD_LOGIN_SUCCESS).empty());
    EXPECT_EQ(Acks(dialog_), std::vector<Platform::LPARAM>{1});
    EXPECT_FALSE(HasSessionCookie());

    // Asked again at once, while the answer page may still be finishing: the new
    // request's script waits for its own page.
    dialog_.received.clear();
    // Sent without waiting for the failed attempt's answer page to finish.
    Send(home, P::CD_WEB_LOGIN, LoginJson(kUser, kPassword, dialog_.hwnd()));
    ASSERT_TRUE(WaitCopy(P::CD_LOGIN_SUCCESS)) << "no LoginInSuccess after a failed sign-in";
    // Exactly one acknowledgement: the new script ran once.
    EXPECT_EQ(Acks(dialog_), std::vector<Platform::LPARAM>{1});
}

TEST_F(HiddenLoginTest, MalformedRequestsAreIgnoredAndTheNextOneWorks) {
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    const std::string hwnd = std::to_string(dialog_.hwnd());
    // The bodies: cut-off JSON, an array, a numeric userName, no password, bytes that are not
    // UTF-8 and an empty body.
    for (const std::string& bad :
         {std::string("{\"userName\":\"player71\",\"password\":"), std::string("[]"),
          "{\"userName\":71,\"password\":\"x\",\"hwnd\":" + hwnd + "}",
          "{\"userName\":\"player71\",\"hwnd\":" + hwnd + "}", std::string("\xff\xfe"),
          std::string()}) {
        Send(home, P::CD_WEB_LOGIN, bad);
    }
    // A logout whose jsCode is null.
    Send(home, P::CD_WEB_LOGOUT, "{\"jsCode\":null,\"hwnd\":" + hwnd + "}");
    // None of the seven bad requests may be acknowledged to either window within 3 seconds, and
    // none may leave a script waiting.
    EXPECT_FALSE(SpinUntil([&] { return !Acks(dialog_).empty() || !Acks(frame_).empty(); }, 3000));
    EXPECT_FALSE(home->hiddenLogin()->HasPendingScript());

    Send(home, P::CD_WEB_LOGIN, LoginJson(kUser, kPassword, dialog_.hwnd()));
    ASSERT_TRUE(WaitCopy(P::CD_LOGIN_SUCCESS));
    EXPECT_EQ(Acks(dialog_), std::vector<Platform::LPARAM>{1});
}

TEST_F(HiddenLoginTest, RememberedAccountSignsInAtStartAndTheFileStaysAsItWas) {
    {
        // The manager is closed at the end of the block, before the file's time is read.
        Utils::CUsersPropertyTreeMgr users(Utils::UsersFilePath());
        // As the login dialog leaves it: the last login, and the same account for
        // automatic login.
        users.lastLoginUserName = kUser;
        users.lastLoginPassword = kPassword;
        users.autoLoginUserName = kUser;
        users.autoLoginPassword = kPassword;
    }
    // Taken before the home tab opens, so reading the remembered account at start can be shown not
    // to rewrite the file.
    const auto before = fs::last_write_time(Utils::UsersFilePath());
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(WaitCopy(P::CD_LOGIN_SUCCESS)) << "no LoginInSuccess at start";
    // Without a dialog the owner is told: 1 after the sign-in page's script, 0 after
    // the answer page.
    ASSERT_TRUE(SpinUntil([&] { return Acks(frame_).size() >= 2; }, kWaitMs));
    EXPECT_EQ(Acks(frame_), (std::vector<Platform::LPARAM>{1, 0}));
    EXPECT_EQ(fs::last_write_time(Utils::UsersFilePath()), before);
}

TEST_F(HiddenLoginTest, IncompleteRememberedPairDoesNotSignIn) {
    {
        Utils::CUsersPropertyTreeMgr users(Utils::UsersFilePath());
        users.lastLoginUserName = kUser;
        users.lastLoginPassword = kPassword;
        users.autoLoginUserName = kUser;  // no password: not written as a pair
    }
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    // Needs a message and an acknowledgement at the owner, so a false result means no start-up
    // acknowledgement arrived within 3 seconds.
    EXPECT_FALSE(
        SpinUntil([&] { return !frame_.received.empty() && !Acks(frame_).empty(); }, 3000));
    EXPECT_TRUE(Copies(frame_, P::CD_LOGIN_SUCCESS).empty());
}

TEST_F(HiddenLoginTest, EndedWebProcessAnswersTheWaitingDialogAndTheNextRequestWorks) {
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    Send(home, P::CD_WEB_LOGIN, LoginJson(kUser, kPassword, dialog_.hwnd()));
    ASSERT_TRUE(WaitCopy(P::CD_LOGIN_SUCCESS));
    // Waits for the owner's answer-page acknowledgement, so the first sign-in has finished before
    // the process is ended.
    ASSERT_TRUE(SpinUntil([&] { return !Acks(frame_).empty(); }, kWaitMs));

    // A request whose page process ends before it is carried out: the dialog is
    // told it was not (instead of waiting for nothing).
    dialog_.received.clear();
    frame_.received.clear();
    // Load is called directly with a reply window and the page process is ended right after,
    // before the page can run the script.
    home->hiddenLogin()->Load(Service::ServiceUrl("/static/pages/client/logout.htm"), kLogoutScript,
                              dialog_.hwnd());
    webkit_web_view_terminate_web_process(home->hiddenLogin()->view());
    ASSERT_TRUE(SpinUntil([&] { return !Acks(dialog_).empty(); }, kWaitMs));
    // 0 tells the dialog the request was not carried out; no script may stay pending.
    EXPECT_EQ(Acks(dialog_), std::vector<Platform::LPARAM>{0});
    EXPECT_FALSE(home->hiddenLogin()->HasPendingScript());

    // The engine starts a new page process for the next request.
    dialog_.received.clear();
    // The next request goes through the bridge as usual.
    Send(home, P::CD_WEB_LOGOUT, LogoutJson(dialog_.hwnd()));
    ASSERT_TRUE(WaitCopy(P::CD_LOGOUT)) << "no LoginOut after the page process ended";
    EXPECT_EQ(Acks(dialog_), std::vector<Platform::LPARAM>{1});
}

TEST_F(HiddenLoginTest, RequestThatCannotRunInTheServicePageIsNotCarriedOut) {
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    // A port that was free a moment ago stands for a service that is down; a page
    // outside the service never gets the script.
    int port = 0;
    {
        // Port 0 picks a free port; the socket closes at the end of the block, leaving a port that
        // nothing listened on a moment before.
        Poco::Net::ServerSocket socket(0);
        port = socket.address().port();
    }
    // One load at a service address nothing answers, and one at about:blank, outside the service.
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(port) + "/static/pages/client/login.htm",
          std::string("about:blank")}) {
        dialog_.received.clear();
        // The script would set the title, so the title check below shows whether it ran.
        home->hiddenLogin()->Load(url, "document.title = 'ran'", dialog_.hwnd());
        ASSERT_TRUE(SpinUntil([&] { return !Acks(dialog_).empty(); }, kWaitMs)) << url;
        EXPECT_EQ(Acks(dialog_), std::vector<Platform::LPARAM>{0}) << url;
        EXPECT_FALSE(home->hiddenLogin()->HasPendingScript());
        // STRNE also passes when the view has no title at all.
        EXPECT_STRNE(webkit_web_view_get_title(home->hiddenLogin()->view()), "ran");
    }
}

}  // namespace
}  // namespace Lumoba::Web
