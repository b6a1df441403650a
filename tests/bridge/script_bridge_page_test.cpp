// window.external in real pages: a WebKitWebView whose web process loads the
// bridge module and calls a recording frame window of this process.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "bridge_page_environment.h"
#include "helpers/recording_frame.h"
#include "helpers/web_view_harness.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Test {
namespace {

namespace P = Lumoba::Protocol;
using Platform::WM_COPYDATA;

// Registered during static initialization, so gtest runs BridgePageEnvironment's set-up before any
// suite here. gtest owns the object; the pointer is kept only so that the call happens.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new BridgePageEnvironment);

// Wraps one call so a throw becomes the error's text and a normal end becomes 'no exception'. The
// return statements work because Run executes the text as a function body.
std::string Catching(const std::string& call) {
    return "try { " + call + "; return 'no exception'; } catch (e) { return String(e); }";
}

// One frame window and one view per bridge kind, shared by the tests of a suite
// (each view starts web processes, which takes a while).
class BridgePageTest : public ::testing::Test {
  protected:
    // The frame is made first because the config carries its window handle. Both objects are
    // static members of this base, so each derived suite's SetUpTestSuite builds a fresh pair and
    // TearDownTestSuite drops it. The view is released before the frame it sends to.
    static void StartBridge(Web::BridgeKind kind) {
        frame_ = std::make_unique<RecordingFrame>();
        Web::ScriptBridgeConfig config;
        config.kind = kind;
        config.frameWindow = frame_->hwnd();
        config.tabId = 7;
        config.extensionsFolder = BuiltExtensionsFolder();
        web_ = std::make_unique<WebViewHarness>(config);
    }
    static void TearDownTestSuite() {
        web_.reset();
        frame_.reset();
    }
    // frame_ outlives single tests, so its log is emptied here and each test sees only its own
    // messages. answer and onFlush are not reset, which is why the tests that change them put them
    // back.
    void SetUp() override { frame_->received.clear(); }

    // Loads `url` unless the view shows it already.
    static void Show(const std::string& url) {
        const char* current = webkit_web_view_get_uri(web_->view());
        // Skipping an unchanged URL saves a load, but it also means script state on the page
        // carries over from one test to the next.
        if (current && url == current) return;
        ASSERT_TRUE(web_->Load(url)) << url;
    }
    // What the first child frame reported.
    static std::string FrameReport() {
        // Polls up to 200 times with 25 ms pauses, about 5 s, for the first entry of
        // window.reports. If the page never defines window.reports, reading its length throws and
        // Run gives EXCEPTION text instead.
        const std::string wait =
            "for (let i = 0; i < 200 && !window.reports.length; i++)"
            "  await new Promise(r => setTimeout(r, 25));"
            "return window.reports.length ? window.reports[0] : 'no report';";
        return web_->Run(wait);
    }

    static inline std::unique_ptr<RecordingFrame> frame_;
    static inline std::unique_ptr<WebViewHarness> web_;
};

class ExternalCallPageTest : public BridgePageTest {
  protected:
    static void SetUpTestSuite() { StartBridge(Web::BridgeKind::ExternalCall); }
    void SetUp() override {
        BridgePageTest::SetUp();
        // Every test in these suites starts on the service page, which Show loads only when the
        // view shows something else.
        Show(BridgePageEnvironment::ServiceUrl("/page"));
    }
};

struct MethodCase {
    const char* call;
    Platform::UINT msg;
    Platform::WPARAM wParam;
    std::string payload;
};

class ExternalCallMethodTest : public ExternalCallPageTest,
                               public ::testing::WithParamInterface<MethodCase> {};

TEST_P(ExternalCallMethodTest, ReachesTheFrameWithItsMessage) {
    const MethodCase& c = GetParam();
    // Run returns only after the page's call has finished. That call waits for the frame's answer,
    // which is given during Run's main-loop spin, so the message is already logged here.
    EXPECT_EQ(web_->Run(std::string("window.external.") + c.call + "; return 'done';"), "done");
    ASSERT_EQ(frame_->received.size(), 1u);
    const ReceivedMessage& m = frame_->received[0];
    EXPECT_EQ(m.msg, c.msg);
    EXPECT_EQ(m.wParam, c.wParam);
    // RecordingFrame zeroes lParam for copy-data, so 0 is expected for both kinds; for plain
    // messages this checks that the bridge really sent 0.
    EXPECT_EQ(m.lParam, 0);
    EXPECT_EQ(m.dwData, 0u);
    EXPECT_EQ(m.payload, c.payload);
}

// Methods with an argument become WM_COPYDATA with the command in wParam and the argument as
// payload. Methods without one become plain messages with an empty payload, for example callLogOut
// as WM_LUMOBA_ACCOUNT_COMMAND with kBridgeLogout.
INSTANTIATE_TEST_SUITE_P(
    EveryMethod, ExternalCallMethodTest,
    ::testing::Values(
        MethodCase{"OpenGame('{\"id\":3}')", WM_COPYDATA, P::CD_OPEN_GAME, "{\"id\":3}"},
        MethodCase{"LoginInSuccess('ok')", WM_COPYDATA, P::CD_LOGIN_SUCCESS, "ok"},
        MethodCase{"LoginOut('bye')", WM_COPYDATA, P::CD_LOGOUT, "bye"},
        MethodCase{"LoginInError('bad')", WM_COPYDATA, P::CD_LOGIN_ERROR, "bad"},
        MethodCase{"callLogin()", P::WM_LUMOBA_SHOW_LOGIN, 0, ""},
        MethodCase{"callLogOut()", P::WM_LUMOBA_ACCOUNT_COMMAND, P::kBridgeLogout, ""},
        MethodCase{"callTab('http://a.example/')", WM_COPYDATA, P::CD_CALL_TAB,
                   "http://a.example/"},
        MethodCase{"callSetPage()", P::WM_LUMOBA_ACCOUNT_COMMAND, P::kBridgeOpenSettings, ""},
        MethodCase{"wipeCache()", P::WM_LUMOBA_ACCOUNT_COMMAND, P::kBridgeWipeCache, ""},
        MethodCase{"callSaveSet('{\"setItem\":\"popConfirm\",\"bSelected\":true}')", WM_COPYDATA,
                   P::CD_SAVE_SETTING, "{\"setItem\":\"popConfirm\",\"bSelected\":true}"},
        MethodCase{"updateAvatar()", P::WM_LUMOBA_ACCOUNT_COMMAND, P::kBridgeUpdateAvatar, ""},
        MethodCase{"callSelf('{\"site\":\"x\"}')", WM_COPYDATA, P::CD_CALL_SELF,
                   "{\"site\":\"x\"}"},
        MethodCase{"callLocalDBSyncer('{\"func\":\"add\"}')", WM_COPYDATA, P::CD_LOCAL_DB_SYNC,
                   "{\"func\":\"add\"}"},
        // Conversions: numbers and booleans as String() gives them, text as UTF-8,
        // embedded NULs and empty text kept.
        MethodCase{"callTab(42)", WM_COPYDATA, P::CD_CALL_TAB, "42"},
        MethodCase{"callTab(1.5)", WM_COPYDATA, P::CD_CALL_TAB, "1.5"},
        MethodCase{"callTab(true)", WM_COPYDATA, P::CD_CALL_TAB, "true"},
        MethodCase{"callTab('游戏')", WM_COPYDATA, P::CD_CALL_TAB, "游戏"},
        MethodCase{"callTab('a\\u0000b')", WM_COPYDATA, P::CD_CALL_TAB, std::string("a\0b", 3)},
        MethodCase{"callTab('')", WM_COPYDATA, P::CD_CALL_TAB, ""}));

// addFavorite sends one copy-data record of kFavouriteRecordBytes. The URL is read as a NUL-ended
// string at offset 0 and the title at offset 2048.
TEST_F(ExternalCallPageTest, AddFavoriteSendsTheUrlAndTitleRecordAndTellsWhetherItWasAdded) {
    // The frame answers 1 only when the favourite was written.
    EXPECT_EQ(web_->Run("return window.external.addFavorite('http://g.example/', '我的游戏');"),
              "true");
    ASSERT_EQ(frame_->received.size(), 1u);
    const ReceivedMessage& m = frame_->received[0];
    EXPECT_EQ(m.msg, WM_COPYDATA);
    EXPECT_EQ(m.wParam, P::CD_ADD_FAVOURITE);
    ASSERT_EQ(m.payload.size(), P::kFavouriteRecordBytes);
    EXPECT_STREQ(m.payload.c_str(), "http://g.example/");
    EXPECT_STREQ(m.payload.c_str() + 2048, "我的游戏");

    // answer belongs to the shared frame, so it is set back to 1 before the test ends; otherwise
    // later tests would get false replies.
    frame_->answer = 0;
    EXPECT_EQ(web_->Run("return window.external.addFavorite('http://g.example/', 'x');"), "false");
    frame_->answer = 1;
}

TEST_F(ExternalCallPageTest, LoneSurrogatesArriveAsReplacementCharacters) {
    web_->Run("window.external.callTab('a\\uD800b\\uDFFF'); return 1;");
    ASSERT_EQ(frame_->received.size(), 1u);
    // Only validity and the surviving characters are checked, not how many replacement sequences
    // each surrogate yields.
    const std::string& text = frame_->received[0].payload;
    EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) << text;
    EXPECT_EQ(text.front(), 'a');
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(text.find('b'), std::string::npos);
}

struct RefusedCase {
    const char* call;
    const char* error;
};

class ExternalCallRefusalTest : public ExternalCallPageTest,
                                public ::testing::WithParamInterface<RefusedCase> {};

// Catching turns the expected exception into text, which must name the error. The empty log shows
// the refusal came before anything was sent.
TEST_P(ExternalCallRefusalTest, ThrowsAndSendsNothing) {
    const std::string result =
        web_->Run(Catching(std::string("window.external.") + GetParam().call));
    EXPECT_NE(result.find(GetParam().error), std::string::npos) << result;
    EXPECT_TRUE(frame_->received.empty());
    // The page keeps working afterwards.
    EXPECT_EQ(web_->Run("return 1 + 1;"), "2");
}

// A wrong argument count gives "not implemented", and an object, array, null, undefined or symbol
// argument gives TypeError. For the size limit, (1 << 20) + 1 is 1,048,577 characters. The 600000
// 'é' are fewer characters than that but 1,200,000 UTF-8 bytes, so only a byte limit refuses them.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, ExternalCallRefusalTest,
    ::testing::Values(RefusedCase{"OpenGame()", "OpenGame: not implemented"},
                      RefusedCase{"OpenGame('a', 'b')", "not implemented"},
                      RefusedCase{"callLogin('x')", "not implemented"},
                      RefusedCase{"initSet(1)", "not implemented"},
                      RefusedCase{"addFavorite('http://u.example/')", "not implemented"},
                      RefusedCase{"OpenGame({})", "TypeError"},
                      RefusedCase{"OpenGame(null)", "TypeError"},
                      RefusedCase{"OpenGame(undefined)", "TypeError"},
                      RefusedCase{"OpenGame(Symbol('s'))", "TypeError"},
                      RefusedCase{"addFavorite('http://u.example/', [])", "TypeError"},
                      // Over the limit in characters, and in UTF-8 bytes only.
                      RefusedCase{"callTab('x'.repeat((1 << 20) + 1))", "RangeError"},
                      RefusedCase{"callTab('é'.repeat(600000))", "RangeError"},
                      RefusedCase{"callTab('x'.repeat(1 << 26))", "RangeError"}));

TEST_F(ExternalCallPageTest, OffersExactlyTheTableNamesCaseSensitive) {
    // Both the set of names and their order are fixed, as Object.keys lists them.
    EXPECT_EQ(web_->Run("return Object.keys(window.external).join(',');"),
              "OpenGame,LoginInSuccess,LoginOut,LoginInError,callLogin,callLogOut,callTab,"
              "callSetPage,wipeCache,callSaveSet,initSet,updateAvatar,callSelf,"
              "callLocalDBSyncer,callRegister,addFavorite");
    // The lower-case spelling is absent, so the names are looked up case-sensitively.
    EXPECT_EQ(web_->Run("return typeof window.external.opengame;"), "undefined");
    // The page cannot swap the bridge or its methods for its own.
    EXPECT_EQ(web_->Run("'use strict'; try { window.external.callTab = null; } catch (e) {}"
                        "return typeof window.external.callTab;"),
              "function");
}

TEST_F(ExternalCallPageTest, InitSetFlushesTheSettingsThenReturnsThem) {
    // The file is removed first so that only the onFlush callback can create it. A reply holding
    // these values therefore shows the flush came before the settings were read.
    const auto file = BridgePageEnvironment::DataFolder() / "settings.xml";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    // The frame writes the file only when asked to flush: a reply that shows the
    // file's value proves the flush came first.
    frame_->onFlush = [file] {
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user><settings>"
                               "<int><bossKey>131137</bossKey></int>"
                               "<bool><bPopConfirm>true</bPopConfirm></bool>"
                               "<strings><webCache>/tmp/缓存</webCache></strings>"
                               "</settings></user>\n";
    };
    const std::string json = web_->Run("return window.external.initSet();");
    // Cleared at once because frame_ is shared with the suite's later tests.
    frame_->onFlush = nullptr;
    ASSERT_FALSE(frame_->received.empty());
    // The flush has to be the very first message the frame received.
    EXPECT_EQ(frame_->received[0].msg, P::WM_LUMOBA_FLUSH_SETTINGS);
    EXPECT_NE(json.find("\"popConfirm\":true"), std::string::npos) << json;
    // autoStart is absent from the written file yet appears in the reply as false.
    EXPECT_NE(json.find("\"autoStart\":false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"WebCacheFilePath\":\"/tmp/缓存\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"bossKey\":{\"hotKey\":65,\"bCtrl\":true"), std::string::npos) << json;
}

TEST_F(ExternalCallPageTest, CallRegisterAnswersTrueOnceThenFalse) {
    // The third call's typeof shows that later answers stay booleans; none of the three calls
    // sends anything to the frame.
    EXPECT_EQ(web_->Run("return [window.external.callRegister(), window.external.callRegister(),"
                        " typeof window.external.callRegister()].join(',');"),
              "true,false,boolean");
    EXPECT_TRUE(frame_->received.empty());
}

// ---- Pages that must not get the bridge --------------------------------------------

TEST_F(ExternalCallPageTest, APageOfAnotherOriginHasNoBridge) {
    // Shows the foreign page; the next test's SetUp reloads the service page because the URL
    // differs.
    Show(BridgePageEnvironment::ForeignUrl("/page"));
    // Comparing with != function accepts both a missing window.external and one without callTab.
    EXPECT_NE(web_->Run("return typeof (window.external && window.external.callTab);"), "function");
    // Catching keeps a missing object from ending the script; only the empty log below matters.
    web_->Run(Catching("window.external.callTab('x')"));
    web_->Run(Catching("window.external.callLogin()"));
    EXPECT_TRUE(frame_->received.empty());
}

struct FrameCase {
    bool serviceTop;
    bool serviceChild;
    bool bridged;
};

class FrameOriginTest : public ExternalCallPageTest,
                        public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameOriginTest, OnlyServiceFramesOfServicePagesGetTheBridge) {
    const FrameCase& c = GetParam();
    // The child URL goes into the top page's src query parameter, which PageServer ignores when it
    // looks up /frame.
    const std::string child = c.serviceChild ? BridgePageEnvironment::ServiceUrl("/report")
                                             : BridgePageEnvironment::ForeignUrl("/report");
    const std::string top = (c.serviceTop ? BridgePageEnvironment::ServiceUrl("/frame")
                                          : BridgePageEnvironment::ForeignUrl("/frame")) +
                            "?src=" + child;
    Show(top);
    const std::string report = FrameReport();
    // Moving to about:blank ends the frame pages, and Load's main-loop spin lets any call still in
    // flight reach the log before it is checked.
    web_->Load("about:blank");
    if (c.bridged) {
        // A bridged child reports the bridge as a function and sends exactly one message, whose
        // payload is from-frame.
        EXPECT_EQ(report, "{\"has\":\"function\",\"called\":\"yes\"}");
        ASSERT_EQ(frame_->received.size(), 1u);
        EXPECT_EQ(frame_->received[0].payload, "from-frame");
    } else {
        EXPECT_NE(report.find("\"has\":\"undefined\""), std::string::npos) << report;
        EXPECT_EQ(report.find("\"called\":\"yes\""), std::string::npos) << report;
        EXPECT_TRUE(frame_->received.empty());
    }
}

// The bridge needs both the top page and the child frame on the service origin; either one being
// foreign means no bridge.
INSTANTIATE_TEST_SUITE_P(Frames, FrameOriginTest,
                         ::testing::Values(FrameCase{true, true, true},
                                           FrameCase{true, false, false},
                                           FrameCase{false, true, false}));

// ---- CTest -------------------------------------------------------------------------

class TestObjectPageTest : public BridgePageTest {
  protected:
    // Rebuilds the shared frame and view with the Test bridge kind.
    static void SetUpTestSuite() { StartBridge(Web::BridgeKind::Test); }
    void SetUp() override {
        BridgePageTest::SetUp();
        Show(BridgePageEnvironment::ServiceUrl("/page"));
    }
};

TEST_F(TestObjectPageTest, HasNoSelfDatabaseOrRegisterCalls) {
    // Compared with the ExternalCall list, callSelf, callLocalDBSyncer and callRegister are
    // missing.
    EXPECT_EQ(web_->Run("return Object.keys(window.external).join(',');"),
              "OpenGame,LoginInSuccess,LoginOut,LoginInError,callLogin,callLogOut,callTab,"
              "callSetPage,wipeCache,callSaveSet,initSet,updateAvatar,addFavorite");
}

TEST_F(TestObjectPageTest, InitSetIsNotImplementedAndFlushesNothing) {
    // initSet exists on this kind but throws, and no flush message is sent.
    const std::string result = web_->Run(Catching("window.external.initSet()"));
    EXPECT_NE(result.find("initSet: not implemented"), std::string::npos) << result;
    EXPECT_TRUE(frame_->received.empty());
}

TEST_F(TestObjectPageTest, CallsReachTheFrame) {
    web_->Run(
        "window.external.LoginInSuccess('{\"u\":1}');"
        "window.external.addFavorite('http://f.example/', 't'); return 1;");
    // The two calls give two messages in call order, one from each method.
    ASSERT_EQ(frame_->received.size(), 2u);
    EXPECT_EQ(frame_->received[0].wParam, P::CD_LOGIN_SUCCESS);
    EXPECT_EQ(frame_->received[0].payload, "{\"u\":1}");
    EXPECT_EQ(frame_->received[1].wParam, P::CD_ADD_FAVOURITE);
    EXPECT_STREQ(frame_->received[1].payload.c_str(), "http://f.example/");
}

}  // namespace
}  // namespace Lumoba::Test
