// The automatic login of a web window on real pages: the login module in the web
// process fills an account's inputs and the window presses Enter, and a login
// typed into a page reaches a stand-in frame window as the LoginInfo record.
#include "browser/page_login.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/login_info.h"
#include "browser/mirrored_input_replay.h"
#include "helpers/page_server.h"
#include "helpers/recording_frame.h"
#include "helpers/web_view_harness.h"
#include "platform/message_bus.h"
#include "platform/message_table.h"
#include "platform/protocol.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Web {
namespace {

namespace fs = std::filesystem;
namespace P = Protocol;
namespace LT = ::Lumoba::Test;
using ::Lumoba::Test::SpinUntil;

// Tab id handed to every PageLogin here; Offered() expects it back as the dwData of each offered
// record.
constexpr int kTab = 7;
// Upper bound for each wait in this file, long enough for a page load plus a round trip to the web
// process.
constexpr int kWaitMs = 20000;

// Wraps inputs in a GET form whose action is /done, so a submit navigates to /done?name=value&…
// and the query shows what each named input held. The unnamed submit button adds no query pair,
// but its value "go" still shows up when a test lists every input's value.
std::string Form(const std::string& inputs) {
    return "<form action=\"/done\" method=\"get\">" + inputs +
           "<input type=\"submit\" value=\"go\"></form>";
}

// Wraps a body in a whole UTF-8 document; its title is what a captured record must carry as
// pageTitle.
std::string Page(const std::string& title, const std::string& body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body>" + body + "</body></html>";
}

// Pages by path. The foreign origin is the same server under the name "localhost".
std::map<std::string, std::string> Pages() {
    // Shared by /plain and /inner, so both have inputs named user and pw, the ids that
    // Account("user", "pw") and TypeAndSubmit use.
    const std::string userPw = Form("<input type=text name=user><input type=password name=pw>");
    // /inner answers any posted message with its own password value, which lets /foreign-framed
    // see what a frame of another origin holds. /foreign-framed writes its iframe with the page's
    // own port, so it is the same server under the name "localhost". /scripted keeps its inputs
    // outside any form.
    return {
        {"/plain", Page("Plain", userPw)},
        {"/textpass",
         Page("Text", Form("<input type=text name=login><input type=text name=passtext>"))},
        {"/code", Page("Code", Form("<input type=text name=user><input type=text name=vcode>"
                                    "<input type=password name=pw>"))},
        {"/confirm", Page("Confirm", Form("<input type=text name=u><input type=password name=p>"
                                          "<input type=password name=p2>"))},
        {"/inner",
         Page("Inner", userPw + "<script>addEventListener('message', () => parent.postMessage("
                                "document.querySelector('[name=pw]').value, '*'));</script>")},
        {"/framed", Page("Framed", "<p>login below</p><iframe src=\"/inner\"></iframe>")},
        {"/foreign-framed",
         Page("Foreign",
              "<script>window.seen = null;"
              "addEventListener('message', e => { window.seen = e.data; });"
              "document.write('<iframe src=\"http://localhost:' + location.port + "
              "'/inner\"></iframe>');</script>")},
        {"/scripted", Page("Scripted",
                           "<div><input type=text name=user>"
                           "<input type=password name=pw></div>")},
        {"/done", Page("Done", "<p>submitted</p>")},
    };
}

// Each test gets a fresh harness (web view) and PageLogin. The server and the temporary folders
// are made once for the suite.
class PageLoginTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The XDG folders move to a temporary root before GTK and the web engine start, so nothing
        // lands in the real user folders.
        root_ = new fs::path(Testing::UseTemporaryXdgFolders("lumoba_page_login"));
        ASSERT_FALSE(root_->empty());
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();
        server_ = new LT::PageServer(Pages());
    }
    // The server goes first, then the temporary root it lives beside is removed.
    static void TearDownTestSuite() {
        delete server_;
        fs::remove_all(*root_);
        delete root_;
    }

    void SetUp() override {
        ScriptBridgeConfig config;
        // The harness reports to frame_, the recording frame this file reads.
        config.frameWindow = frame_.hwnd();
        config.serviceOrigin = "http://service.invalid";  // no page here gets the bridge
        config.extensionsFolder = LT::BuiltExtensionsFolder();
        harness_ = std::make_unique<LT::WebViewHarness>(config);
    }
    void TearDown() override {
        // login_ was built on harness_'s view and on frame_, so it is dropped before the harness
        // that owns that view.
        login_.reset();
        harness_.reset();
    }

    static std::string Url(const std::string& path) { return server_->Origin() + path; }
    // Same server and port as Url(), but a different host name, so the same pages sit under
    // another origin.
    static std::string ForeignUrl(const std::string& path) {
        return "http://localhost:" + std::to_string(server_->port()) + path;
    }
    std::string Uri() const {
        // Empty before the first load, so the find() calls on the result stay well defined.
        const char* uri = webkit_web_view_get_uri(harness_->view());
        return uri ? uri : "";
    }

    // The window's login for `account` (nullptr: none), made before the page loads.
    void StartLogin(const App::LoginInfo* account, const std::string& address) {
        // Replaces any earlier login, so a loop can start a new one per case. The callback is the
        // window's Enter: it replays a character message carrying '\r' into the view as mirrored
        // input.
        login_ = std::make_unique<PageLogin>(
            harness_->view(), frame_.hwnd(), kTab, account, address,
            [this] { ReplayMirroredInput(GTK_WIDGET(harness_->view()), P::kWmChar, '\r', 0); });
        // Every fill answer is appended, so a test can count how many answers came and check each
        // one.
        login_->onFillAnswer = [this](bool filled) { answers_.push_back(filled); };
    }

    // The same user and password every time. Only the input ids vary, so each page's own field
    // names can be targeted or mistargeted.
    static App::LoginInfo Account(const std::string& userNameId, const std::string& passWdId) {
        App::LoginInfo info;
        App::LoginInfo::SetText(info.userName, "alice");
        App::LoginInfo::SetText(info.passWd, "s3cret");
        App::LoginInfo::SetText(info.userNameId, userNameId);
        App::LoginInfo::SetText(info.passWdId, passWdId);
        info.complete = 1;
        return info;
    }

    // Rebuilt from all messages frame_ has received so far, so its size grows over a whole test
    // and is not reset per case. A record that fails to parse fails the test but is left out of
    // the result.
    std::vector<App::LoginInfo> Offered() const {
        std::vector<App::LoginInfo> out;
        for (const auto& m : frame_.received) {
            if (m.msg != Platform::WM_COPYDATA || m.wParam != P::CD_LOGIN_FORM_FOUND) continue;
            EXPECT_EQ(m.dwData, static_cast<std::uint64_t>(kTab));
            auto record = App::LoginInfo::FromBytes(m.payload.data(), m.payload.size());
            EXPECT_TRUE(record) << "a record of " << m.payload.size() << " bytes";
            if (record) out.push_back(*record);
        }
        return out;
    }

    // Types a login into the page's form (as page script) and submits it; true
    // once the answer page loaded.
    bool TypeAndSubmit(const std::string& user, const std::string& password) {
        // The values arrive as the script's named arguments, not spliced into its text, so a quote
        // or backslash in them reaches the page as typed.
        const std::string script =
            "const f = document.forms[0]; f.elements.user.value = user; "
            "f.elements.pw.value = password; f.requestSubmit(); return 'ok';";
        GVariantDict args;
        // The dict lives on the stack; g_variant_dict_end turns it into the argument variant
        // handed to RunWith.
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "user", "s", user.c_str());
        g_variant_dict_insert(&args, "password", "s", password.c_str());
        // Waits for the call to answer, so no callback of it comes after this test.
        if (harness_->RunWith(script, g_variant_dict_end(&args)) == "TIMEOUT") return false;
        return SubmittedPageShown();
    }
    // The answer page of a submitted form finished loading.
    bool SubmittedPageShown() {
        // Both conditions are needed: the address changes to /done? before that page has finished
        // loading.
        return SpinUntil(
            [&] {
                return Uri().find("/done?") != std::string::npos &&
                       !webkit_web_view_is_loading(harness_->view());
            },
            kWaitMs);
    }

    static fs::path* root_;
    static LT::PageServer* server_;
    LT::RecordingFrame frame_;
    std::unique_ptr<LT::WebViewHarness> harness_;
    std::unique_ptr<PageLogin> login_;
    // Each fill answer in arrival order; tests that loop clear it per case.
    std::vector<bool> answers_;
};

fs::path* PageLoginTest::root_ = nullptr;
LT::PageServer* PageLoginTest::server_ = nullptr;

// ---- Fill ----------------------------------------------------------------------

TEST_F(PageLoginTest, AccountsInputsAreFilledAndEnterSubmitsTheForm) {
    struct Case {
        const char* what;
        const char* path;
        const char* userNameId;
        const char* passWdId;
        const char* query;  // of the submitted form
    };
    // In "/code" the code field between the two stays empty, giving vcode= in the query. In
    // "/confirm" the password also goes into the second password field, giving p2=s3cret.
    const Case cases[] = {
        {"plain form", "/plain", "user", "pw", "user=alice&pw=s3cret"},
        {"text-type password named like pass", "/textpass", "login", "passtext",
         "login=alice&passtext=s3cret"},
        {"the user field before a code field", "/code", "user", "pw",
         "user=alice&vcode=&pw=s3cret"},
        {"the confirmation field", "/confirm", "u", "p", "u=alice&p=s3cret&p2=s3cret"},
    };
    // Answers are cleared per case, but Offered() is not. It must stay empty over all four cases,
    // since no filled page may be offered.
    for (const auto& c : cases) {
        answers_.clear();
        const App::LoginInfo account = Account(c.userNameId, c.passWdId);
        StartLogin(&account, Url(c.path));
        ASSERT_TRUE(harness_->Load(Url(c.path))) << c.what;
        ASSERT_TRUE(SubmittedPageShown())
            << c.what << ": not submitted; answers " << answers_.size();
        EXPECT_EQ(Uri(), Url(std::string("/done?") + c.query)) << c.what;
        ASSERT_EQ(answers_.size(), 1u) << c.what;
        // The answer page has no form; a window fills only once anyway.
        EXPECT_TRUE(answers_[0]) << c.what;
        EXPECT_TRUE(Offered().empty()) << c.what;  // a filled page is not offered
    }
}

// /inner is embedded from the same origin. Enter submits the frame's form, so the frame navigates
// while the top page stays at /framed.
TEST_F(PageLoginTest, LoginInsideASameOriginFrameIsFilled) {
    const App::LoginInfo account = Account("user", "pw");
    StartLogin(&account, Url("/framed"));
    ASSERT_TRUE(harness_->Load(Url("/framed")));
    ASSERT_TRUE(SpinUntil([&] { return !answers_.empty(); }, kWaitMs));
    EXPECT_TRUE(answers_[0]);
    // Enter submitted the frame's form: the frame shows the answer page.
    EXPECT_TRUE(SpinUntil(
        [&] {
            // The frame's own query string is read through the same-origin contentWindow, since
            // the top-level address does not change.
            return harness_->Run(
                       "return document.querySelector('iframe').contentWindow"
                       ".location.search;") == "?user=alice&pw=s3cret";
        },
        kWaitMs));
    EXPECT_EQ(Uri(), Url("/framed"));
}

// Two refusals: a frame of another origin inside the account's page, and the account's page loaded
// under an origin other than its address.
TEST_F(PageLoginTest, NoOtherOriginGetsThePassword) {
    // A foreign frame in the account's page.
    const App::LoginInfo account = Account("user", "pw");
    StartLogin(&account, Url("/foreign-framed"));
    ASSERT_TRUE(harness_->Load(Url("/foreign-framed")));
    ASSERT_TRUE(SpinUntil([&] { return !answers_.empty(); }, kWaitMs));
    EXPECT_FALSE(answers_[0]);
    // window.seen starts as null, so String() gives "null" if the frame never answers. "" means
    // the frame answered and its password input was still empty.
    EXPECT_EQ(
        harness_->Run("frames[0].postMessage('value?', '*');"
                      "await new Promise(r => setTimeout(r, 300)); return String(window.seen);"),
        "");

    // The account's page under another origin than its address.
    answers_.clear();
    // The login is made for the localhost address but the page is loaded from Url(), so the page's
    // origin does not match the account's.
    StartLogin(&account, ForeignUrl("/plain"));
    ASSERT_TRUE(harness_->Load(Url("/plain")));
    ASSERT_TRUE(SpinUntil([&] { return !answers_.empty(); }, kWaitMs));
    EXPECT_FALSE(answers_[0]);
    EXPECT_EQ(harness_->Run("return document.forms[0].elements.pw.value;"), "");
}

TEST_F(PageLoginTest, CodeFieldNamedAsTheUserFieldIsNotFilled) {
    // The account names the code field as its user field. The fill is refused and no Enter
    // follows.
    const App::LoginInfo account = Account("vcode", "pw");
    StartLogin(&account, Url("/code"));
    ASSERT_TRUE(harness_->Load(Url("/code")));
    ASSERT_TRUE(SpinUntil([&] { return !answers_.empty(); }, kWaitMs));
    EXPECT_FALSE(answers_[0]);
    // Four values: user, vcode, pw and the submit button's "go". The first three must all be
    // empty.
    EXPECT_EQ(harness_->Run("return [...document.querySelectorAll('input')].map(i => i.value)"
                            ".join('|');"),
              "|||go");
    EXPECT_EQ(Uri(), Url("/code"));
}

// ---- Capture -------------------------------------------------------------------

TEST_F(PageLoginTest, TypedLoginIsOfferedToTheFrame) {
    // With no account there is nothing to fill. The login typed and submitted on the page is what
    // gets captured.
    StartLogin(nullptr, Url("/plain"));
    ASSERT_TRUE(harness_->Load(Url("/plain")));
    ASSERT_TRUE(TypeAndSubmit("alice", "s3cret"));
    ASSERT_TRUE(SpinUntil([&] { return !Offered().empty(); }, kWaitMs));
    const auto offered = Offered();
    ASSERT_EQ(offered.size(), 1u);
    const App::LoginInfo& r = offered[0];
    EXPECT_EQ(App::LoginInfo::GetText(r.pageUrl), Url("/plain"));
    EXPECT_EQ(App::LoginInfo::GetText(r.pageTitle), "Plain");
    EXPECT_EQ(App::LoginInfo::GetText(r.userNameId), "user");
    EXPECT_EQ(App::LoginInfo::GetText(r.userName), "alice");
    EXPECT_EQ(App::LoginInfo::GetText(r.passWdId), "pw");
    EXPECT_EQ(App::LoginInfo::GetText(r.passWd), "s3cret");
    // The record's browser field is expected to be 0.
    EXPECT_EQ(r.browser, 0u);
    EXPECT_TRUE(answers_.empty());  // nothing to fill in a window without an account
}

TEST_F(PageLoginTest, LoginOfAPageWithoutFormIsOfferedWhenThePageIsLeft) {
    // /scripted has no form, so nothing is submitted. The record is expected once the page is
    // left.
    StartLogin(nullptr, Url("/scripted"));
    ASSERT_TRUE(harness_->Load(Url("/scripted")));
    // The navigation waits on a zero timeout so the script can return its result first.
    harness_->Run(
        "document.querySelector('[name=user]').value = 'alice';"
        "document.querySelector('[name=pw]').value = 's3cret';"
        "setTimeout(() => { location.href = '/done?scripted'; }, 0); return 'ok';");
    ASSERT_TRUE(SubmittedPageShown());
    ASSERT_TRUE(SpinUntil([&] { return !Offered().empty(); }, kWaitMs));
    ASSERT_EQ(Offered().size(), 1u);
    EXPECT_EQ(App::LoginInfo::GetText(Offered()[0].userName), "alice");
    // The record names the page that was left, not /done where the window went.
    EXPECT_EQ(App::LoginInfo::GetText(Offered()[0].pageUrl), Url("/scripted"));
    EXPECT_EQ(App::LoginInfo::GetText(Offered()[0].pageTitle), "Scripted");
}

TEST_F(PageLoginTest, TypedLoginsTheRulesRefuseAreNotOffered) {
    struct Case {
        const char* what;
        const char* user;
        const char* password;
    };
    // Each case breaks one rule: a user name of two characters, or a password with a quote or a
    // backslash.
    const Case cases[] = {
        {"2-character user name", "al", "s3cret"},
        {"quote in the password", "alice", "it's"},
        {"backslash in the password", "alice", "a\\b"},
    };
    // Each case gets a new login and a fresh load. Since Offered() keeps everything, the single
    // record checked below proves none of these three was offered.
    for (const auto& c : cases) {
        StartLogin(nullptr, Url("/plain"));
        ASSERT_TRUE(harness_->Load(Url("/plain"))) << c.what;
        ASSERT_TRUE(TypeAndSubmit(c.user, c.password)) << c.what;
    }
    // A well-formed login afterwards is still offered, and it is the only one.
    StartLogin(nullptr, Url("/plain"));
    ASSERT_TRUE(harness_->Load(Url("/plain")));
    ASSERT_TRUE(TypeAndSubmit("alice", "s3cret"));
    ASSERT_TRUE(SpinUntil([&] { return !Offered().empty(); }, kWaitMs));
    ASSERT_EQ(Offered().size(), 1u);
    EXPECT_EQ(App::LoginInfo::GetText(Offered()[0].userName), "alice");
}

}  // namespace
}  // namespace Lumoba::Web
