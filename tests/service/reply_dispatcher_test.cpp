/*
 * Exercises ReplyDispatcher, which takes a reply text and a request id, parses the text, may show
 * an error message through an IReplyUi, and then calls the handler registered for the id's index.
 * The fixture registers one recording handler for each index it lists, so every call lands in
 * `calls` with its index, sub id and parsed value, while RecordingUi collects the message-box
 * texts. Parameterized suites cover malformed texts and error objects. Single tests cover very
 * large or deeply nested replies, replacing and removing handlers, and a dispatcher built without
 * a UI.
 */
#include "service/reply_dispatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "service/reply_ui.h"
#include "service/router_method.h"

namespace Lumoba::Service {
namespace {

// Stands in for the real UI so tests can check which message-box texts a reply produced, and in
// what order.
class RecordingUi : public IReplyUi {
  public:
    void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }
    std::vector<std::string> boxes;
};

// One handler invocation as the fixture recorded it; value is the parsed reply the dispatcher
// passed on.
struct Call {
    int index;
    std::int32_t subId;
    Json::Value value;
};

class ReplyDispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Indices left out of this list, such as kAccountDelete, kAccountGroupDelete and
        // kAccountGroupUpdate, get no handler, and the cases below use them to check that such
        // replies reach nobody.
        for (int index :
             {kUpgradeVersionCheck, kUserRegister, kUserAccountHasUserName, kUserAccountHasNickName,
              kAppGetName, kAccountGet, kAccountSave, kAccountGroupSave}) {
            // Capturing index by value lets one lambda body serve every registration while still
            // recording which index fired.
            dispatcher.RegisterHandler(index,
                                       [this, index](std::int32_t subId, const Json::Value& value) {
                                           calls.push_back({index, subId, value});
                                       });
        }
    }
    RecordingUi ui;
    // Declared after ui so that the pointer it receives refers to a member that is already
    // constructed.
    ReplyDispatcher dispatcher{&ui};
    std::vector<Call> calls;
};

// handled says whether the malformed text must still reach the index's handler, arriving there as
// a non-object value.
struct MalformedCase {
    const char* text;
    int index;
    bool handled;
};

class MalformedReplyTest : public ReplyDispatcherTest,
                           public ::testing::WithParamInterface<MalformedCase> {};

// Building the id with sub id 3 checks that the dispatcher splits the id and passes the sub id
// through unchanged. No case may show a message box, and where a call happens its value is not an
// object, so the handler can tell a failure from data.
TEST_P(MalformedReplyTest, OnlyTheRegisterDialogLearnsOfFailures) {
    dispatcher.DispatchReplyText(MakeRequestId(3, GetParam().index), GetParam().text);
    ASSERT_EQ(calls.size(), GetParam().handled ? 1u : 0u);
    EXPECT_TRUE(ui.boxes.empty());
    if (GetParam().handled) {
        EXPECT_EQ(calls[0].index, GetParam().index);
        EXPECT_EQ(calls[0].subId, 3);
        EXPECT_FALSE(calls[0].value.isObject());
    }
}

// Only the first three indices must learn of a malformed reply. Every other case must be dropped
// silently, whether the text is empty, cut off, or valid JSON of the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Replies, MalformedReplyTest,
    ::testing::Values(MalformedCase{"", kUserRegister, true},
                      MalformedCase{"not json", kUserAccountHasUserName, true},
                      MalformedCase{"[1,2]", kUserAccountHasNickName, true},
                      MalformedCase{"", kAccountGet, false},
                      MalformedCase{"{\"half\":", kAccountSave, false},
                      MalformedCase{"42", kAppGetName, false},
                      MalformedCase{"\"text\"", kUpgradeVersionCheck, false},
                      // 21 & 15 == 5: an account-group failure is not a register failure
                      MalformedCase{"", kAccountGroupDelete, false},
                      MalformedCase{"", kAccountGroupUpdate, false}));

// The 100000 opening brackets must be refused without a crash, while the 20001-group text is well
// formed and reaches the handler. That is why exactly one call exists after the first two
// dispatches.
TEST_F(ReplyDispatcherTest, DeeplyNestedOrHugeTextIsRefusedNotCrashing) {
    const std::string deep(100000, '[');
    dispatcher.DispatchReplyText(kAccountGet, deep);
    std::string big = "{\"accountGroups\":[";
    for (int i = 0; i < 20000; ++i) big += "{\"title\":\"g\",\"children\":[]},";
    big += "{}]}";
    dispatcher.DispatchReplyText(kAccountGet, big);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value["accountGroups"].size(), 20001u);
    // Every reply the fetch keeps is read, also one longer than other JSON texts.
    const std::string large =
        R"({"accountGroups":[{"title":")" + std::string(5u << 20, 'x') + R"("}]})";
    // 5u << 20 is 5 * 1048576 = 5242880 characters of title, and the handler must receive all of
    // them.
    dispatcher.DispatchReplyText(kAccountGet, large);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].value["accountGroups"][0]["title"].asString().size(), 5u << 20);
}

// box is the exact text expected in the single message box; handled says whether the handler must
// still be called.
struct ErrorCase {
    const char* text;
    int index;
    const char* box;  // nullptr: no message box
    bool handled;
};

class ErrorReplyTest : public ReplyDispatcherTest,
                       public ::testing::WithParamInterface<ErrorCase> {};

// The bare index is passed as the request id, so the sub id is 0 here. An error object goes to the
// UI first and is then dispatched, unless the index has no handler or the dispatcher drops it.
TEST_P(ErrorReplyTest, ErrorObjectsAreShownThenDispatched) {
    dispatcher.DispatchReplyText(GetParam().index, GetParam().text);
    if (GetParam().box != nullptr) {
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0], GetParam().box);
    } else {
        EXPECT_TRUE(ui.boxes.empty());
    }
    EXPECT_EQ(calls.size(), GetParam().handled ? 1u : 0u);
}

// The box wraps the message in a colour tag. When message is missing or is not a string, the
// fallback text error is shown instead. A code that is a number, null or an object still marks the
// reply as an error.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorReplyTest,
    ::testing::Values(ErrorCase{R"({"code":"1001","message":"用户名已存在"})", kUserRegister,
                                "<c #666666>用户名已存在</c>", true},
                      ErrorCase{R"({"code":7})", kAccountSave, "<c #666666>error</c>", true},
                      ErrorCase{R"({"code":null,"message":{"x":1}})", kAccountGet,
                                "<c #666666>error</c>", true},
                      ErrorCase{R"({"code":{"nested":true},"message":"m"})", kAccountGet,
                                "<c #666666>m</c>", true},
                      // the literal text "error" does not count as an error code
                      ErrorCase{R"({"code":"error","message":"m"})", kAccountGet, nullptr, true},
                      // the address bar's suggestions never show an error and drop it
                      ErrorCase{R"({"code":"1","message":"m"})", kAppGetName, nullptr, false},
                      ErrorCase{R"({"appNames":[]})", kAppGetName, nullptr, true},
                      // an index without a handler is only shown
                      ErrorCase{R"({"code":"1","message":"gone"})", kAccountDelete,
                                "<c #666666>gone</c>", false}));

// Registering again for kAccountGet replaces the fixture's recorder, and registering nullptr
// removes the handler. So the second dispatch reaches nothing: replaced stays at 1 and the
// recorder never fires.
TEST_F(ReplyDispatcherTest, RegistrationReplacesAndRemovesHandlers) {
    int replaced = 0;
    dispatcher.RegisterHandler(kAccountGet, [&](std::int32_t, const Json::Value&) { ++replaced; });
    dispatcher.DispatchReplyText(kAccountGet, "{}");
    dispatcher.RegisterHandler(kAccountGet, nullptr);
    dispatcher.DispatchReplyText(kAccountGet, "{}");
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(calls.empty());
}

// With no UI the error object cannot be shown, yet the handler must still run exactly once.
TEST(ReplyDispatcherNoUiTest, ErrorReplyWithoutUiStillDispatches) {
    ReplyDispatcher dispatcher;
    int handled = 0;
    dispatcher.RegisterHandler(kAccountSave, [&](std::int32_t, const Json::Value&) { ++handled; });
    dispatcher.DispatchReplyText(kAccountSave, R"({"code":"1","message":"x"})");
    EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace Lumoba::Service
