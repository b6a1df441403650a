/*
 * Tests RouterClient, which turns a method index and its parameters into a signed router URL and
 * hands that URL, with a request id, to the job callback given at construction. The fixture
 * records every job instead of fetching it. Param reads one value back out of a URL so tests can
 * compare it with what UrlEncodeQueryValue, EncodeRouterBase64 and ComputeRouterSignature produce.
 * The cases cover a fixed reference URL, password exclusion from signing, line breaks in long
 * values, login rules, app keys, JSON records, duplicate userId and request-id packing.
 */
#include "service/router_client.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <vector>

#include "service/router_method.h"
#include "service/router_signature.h"

namespace Lumoba::Service {
namespace {

// The trailing ? means the client appends the query directly, as the expected URLs below show.
constexpr const char* kRouter = "http://svc.test/router?";
// Must equal the secret SecretForAppKey returns for the default app key, because the tests
// recompute signatures with it.
constexpr const char* kSecret = "Qm7TwX2pLk9VbN4cRz8HsD1f";

// identifier is the request id passed to the callback; url is the complete address that would be
// fetched.
struct Job {
    std::int32_t identifier;
    std::string url;
};

class RouterClientTest : public ::testing::Test {
  protected:
    std::vector<Job> jobs;
    // Each sent request becomes a Job here instead of a network call, so a test sees exactly what
    // a worker would fetch.
    RouterClient client{kRouter, [this](std::int32_t id, const std::string& url) {
                            jobs.push_back({id, url});
                        }};

    // The value of `name` in a query text (first occurrence).
    static std::string Param(const std::string& url, const std::string& name) {
        // Tries &name= first and falls back to ?name= so that the first parameter can be found
        // too; the +1 skips the separator. For ?a=1&userId=42&b=2 and name userId, at points at u
        // and start points just past =, which yields 42.
        const auto at = url.find("&" + name + "=") != std::string::npos
                            ? url.find("&" + name + "=") + 1
                            : url.find("?" + name + "=") + 1;
        const auto start = at + name.size() + 1;
        // For the last parameter, find returns npos and makes the length huge, so substr takes
        // everything to the end of the string.
        return url.substr(start, url.find('&', start) - start);
    }
};

// Pins down the whole query: the common parameters first, then the caller's parameters
// Base64-encoded (abc becomes YWJj), then method and sign.
TEST_F(RouterClientTest, AppGetNameMatchesTheReferenceVector) {
    ASSERT_TRUE(client.SendRequest({{"Letters", "abc"}}, kAppGetName));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].identifier, kAppGetName);
    EXPECT_EQ(jobs[0].url,
              "http://svc.test/router?appKey=00001&locale=zh_CN&messageFormat=json&v=1.0&"
              "Letters=YWJj&method=app.getName&sign=186E48BBDDCEB462E31C0A3C4AFABD95D5C5A935");
}

TEST_F(RouterClientTest, RegisterCarriesPasswordButDoesNotSignIt) {
    // The store is filled with raw values. The send encodes each one, as the expected password
    // shows, and empties the store afterwards.
    client.PendingEncodedParams() = {{"userName", "neo"}, {"password", "pw1"}, {"nickname", "N"}};
    ASSERT_TRUE(client.SendRequestWithExclusions(kUserRegister, 0, {"password"}));
    ASSERT_EQ(jobs.size(), 1u);
    // The password travels in the URL Base64-encoded and then percent-escaped.
    EXPECT_EQ(Param(jobs[0].url, "password"), UrlEncodeQueryValue(EncodeRouterBase64("pw1")));
    // Every parameter except password is listed here, the common ones included. A signature over
    // this map can therefore only match if the client left password out of signing.
    const std::map<std::string, std::string> signing{{"appKey", "00001"},
                                                     {"locale", "zh_CN"},
                                                     {"messageFormat", "json"},
                                                     {"v", "1.0"},
                                                     {"method", "user.register"},
                                                     {"userName", EncodeRouterBase64("neo")},
                                                     {"nickname", EncodeRouterBase64("N")}};
    EXPECT_EQ(Param(jobs[0].url, "sign"), ComputeRouterSignature(signing, {}, kSecret));
    EXPECT_EQ(jobs[0].url.find("userId="), std::string::npos);  // not a user method
    EXPECT_TRUE(client.PendingEncodedParams().empty());         // the password is not kept
}

TEST_F(RouterClientTest, LongValueBreaksLinesEscapedInUrlRawInSignature) {
    // 57 bytes fill exactly one 76-character Base64 line, after which the encoder adds CRLF. The
    // URL carries the break escaped as %0D%0A, while the signing map keeps the raw characters.
    const std::string value(57, 'a');
    auto request = client.ComposeRequest({{"Letters", value}}, {}, kAppGetName, 0, {});
    ASSERT_TRUE(request);
    EXPECT_TRUE(Param(request->url, "Letters").ends_with("%0D%0A"));
    EXPECT_TRUE(request->signing.at("Letters").ends_with("\r\n"));
    EXPECT_EQ(Param(request->url, "sign"), ComputeRouterSignature(request->signing, {}, kSecret));
}

struct LoginCase {
    std::int64_t userId;
    int index;
    bool sent;
};

class LoginRuleTest : public RouterClientTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginRuleTest, UserMethodsNeedALoggedInUser) {
    // userId -1 and 0 both count as having no logged-in user. The largest case, 2^53 - 1, checks
    // that the id is written out in full.
    client.SetCurrentUserId(GetParam().userId);
    EXPECT_EQ(client.SendRequest({}, GetParam().index), GetParam().sent);
    EXPECT_EQ(jobs.size(), GetParam().sent ? 1u : 0u);
    // Only methods that need a login carry userId, so the value is checked only for them.
    if (GetParam().sent && RouterMethodNeedsLogin(GetParam().index)) {
        EXPECT_EQ(Param(jobs[0].url, "userId"), std::to_string(GetParam().userId));
    }
}

// kAppGetName and kUpgradeVersionCheck are sent even when no user is set; indices 9 and 200
// produce no job.
INSTANTIATE_TEST_SUITE_P(Users, LoginRuleTest,
                         ::testing::Values(LoginCase{-1, kAccountGet, false},
                                           LoginCase{0, kAvatarGet, false},
                                           LoginCase{7, kAccountGet, true},
                                           LoginCase{9007199254740991, kAvatarGet, true},
                                           LoginCase{-1, kAppGetName, true},
                                           LoginCase{-1, kUpgradeVersionCheck, true},
                                           // an index without a method is rejected
                                           LoginCase{5, 9, false}, LoginCase{5, 200, false}));

TEST_F(RouterClientTest, UnknownAppKeyDropsTheRequest) {
    // An app key without a known secret cannot be signed, so SendRequest returns false and queues
    // nothing. Switching to another known key lets the next request through, which leaves exactly
    // one job.
    client.SetCommonParam("appKey", "99999");
    EXPECT_FALSE(client.SendRequest({}, kAppGetName));
    client.SetCommonParam("appKey", "00002");
    EXPECT_TRUE(client.SendRequest({}, kAppGetName));
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(RouterClientTest, JsonRecordSendsStringsEncodedIntegersPlainOthersNot) {
    client.SetCurrentUserId(42);
    Json::Value record(Json::objectValue);
    record["title"] = "Game";
    record["timestamp"] = Json::Int64(1700000000123);
    record["accountGroupId"] = Json::UInt(5);
    record["favourite"] = true;
    record["ratio"] = 0.5;
    record["tags"] = Json::Value(Json::arrayValue);
    record["nothing"] = Json::Value();
    ASSERT_TRUE(client.SendJsonRequest(record, kAccountSave, 77));
    ASSERT_EQ(jobs.size(), 1u);
    const std::string& url = jobs[0].url;
    // The sub id sits above the low eight bits that hold the index: 77 << 8 is 19712, which is
    // then ORed with kAccountSave.
    EXPECT_EQ(jobs[0].identifier, (77 << 8) | kAccountSave);
    // Strings are Base64-encoded and then escaped: Game becomes R2FtZQ==, and each = becomes %3D.
    EXPECT_EQ(Param(url, "title"), "R2FtZQ%3D%3D");
    EXPECT_EQ(Param(url, "timestamp"), "1700000000123");
    EXPECT_EQ(Param(url, "accountGroupId"), "5");
    EXPECT_EQ(Param(url, "userId"), "42");
    // Booleans, doubles, arrays and nulls are left out of the query altogether.
    for (const char* absent : {"favourite=", "ratio=", "tags=", "nothing="}) {
        EXPECT_EQ(url.find(absent), std::string::npos) << absent;
    }
    // A record that is not a JSON object is refused.
    EXPECT_FALSE(client.SendJsonRequest(Json::Value("text"), kAccountSave, 1));
}

TEST_F(RouterClientTest, CallerUserIdIsNotDuplicated) {
    client.SetCurrentUserId(42);
    // The caller already supplies userId, so the client must not add a second one; the first and
    // last match positions are then the same.
    ASSERT_TRUE(client.BuildRequest({}, {{"userId", "42"}}, kAccountGet, 0, {}));
    const std::string& url = jobs[0].url;
    EXPECT_EQ(url.find("userId="), url.rfind("userId="));
}

TEST_F(RouterClientTest, SigningMapKeepsTheFirstValueUrlKeepsAll) {
    // The caller's appKey is appended to the URL after the common one, but the signing map keeps
    // the common value, so an extra appKey does not change what is signed.
    auto request = client.ComposeRequest({}, {{"appKey", "evil"}}, kAppGetName, 0, {});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->signing.at("appKey"), "00001");
    EXPECT_NE(request->url.find("appKey=evil"), std::string::npos);
}

TEST(RequestIdTest, SubIdAndIndexRoundTrip) {
    // 0x7FFFFF is the largest positive sub id that fits above the index byte in an int32, and -1
    // checks the sign; both must come back unchanged.
    for (std::int32_t subId : {0, 1, 77, 0x7FFFFF, -1}) {
        const std::int32_t id = MakeRequestId(subId, kAccountGroupSave);
        EXPECT_EQ(RequestIndex(id), kAccountGroupSave);
        EXPECT_EQ(RequestSubId(id), subId);
    }
}

}  // namespace
}  // namespace Lumoba::Service
