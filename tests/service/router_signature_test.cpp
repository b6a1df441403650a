/*
 * Checks the helpers that RouterClient builds its requests from: a Base64 encoding with CRLF line
 * breaks, escaping of query values, the table of app-key secrets, and the SHA-1 request signature.
 * The Base64 cases are chosen around the 76-character line boundary.
 */
#include "service/router_signature.h"

#include <gtest/gtest.h>

namespace Lumoba::Service {
namespace {

struct Base64Case {
    std::string input;
    std::string expected;
};

class RouterBase64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(RouterBase64Test, LineBreakAfterEveryFullLine) {
    EXPECT_EQ(EncodeRouterBase64(GetParam().input), GetParam().expected);
}

// One full line: 57 bytes of a encode to exactly these 76 characters.
const std::string k76 =
    "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh";

// 54 bytes give 72 characters, which is short of a line, so no break follows. A break follows as
// soon as the output reaches 76 characters, even when padding completes the line, and a 58th byte
// starts the next line.
INSTANTIATE_TEST_SUITE_P(
    Lengths, RouterBase64Test,
    ::testing::Values(Base64Case{"", ""}, Base64Case{"a", "YQ=="}, Base64Case{"ab", "YWI="},
                      Base64Case{"abc", "YWJj"},
                      Base64Case{std::string(54, 'a'), k76.substr(0, 72)},
                      // 56 bytes give 76 characters with padding: a full line too
                      Base64Case{std::string(56, 'a'), k76.substr(0, 72) + "YWE=\r\n"},
                      // 57 bytes fill one line exactly: the break still follows
                      Base64Case{std::string(57, 'a'), k76 + "\r\n"},
                      Base64Case{std::string(58, 'a'), k76 + "\r\nYQ=="},
                      Base64Case{std::string(114, 'a'), k76 + "\r\n" + k76 + "\r\n"}));

// Letters, digits and -_.~ pass through and a space becomes +. Every other byte, including NUL and
// each byte of a multi-byte UTF-8 character, becomes %XX in upper-case hex.
TEST(UrlEncodeQueryValueTest, UnreservedStaySpacePlusRestEscapedUpperCase) {
    EXPECT_EQ(UrlEncodeQueryValue("AZaz09-_.~"), "AZaz09-_.~");
    EXPECT_EQ(UrlEncodeQueryValue("a b"), "a+b");
    EXPECT_EQ(UrlEncodeQueryValue("+/=\r\n"), "%2B%2F%3D%0D%0A");
    EXPECT_EQ(UrlEncodeQueryValue("\xE4\xB8\xAD"), "%E4%B8%AD");
    EXPECT_EQ(UrlEncodeQueryValue(std::string(1, '\0')), "%00");
}

// Only these three app keys have secrets; any other key, and the empty key, yields no secret.
TEST(SecretForAppKeyTest, ThreeKnownKeys) {
    EXPECT_EQ(SecretForAppKey("00001"), "Qm7TwX2pLk9VbN4cRz8HsD1f");
    EXPECT_EQ(SecretForAppKey("00002"), "Hv3GyP8nKq2WxM6tLs9BdC5r");
    EXPECT_EQ(SecretForAppKey("00003"), "Tz6FpR1mJw8NcV3kXh7QsB2y");
    EXPECT_FALSE(SecretForAppKey("00004"));
    EXPECT_FALSE(SecretForAppKey(""));
}

TEST(ComputeRouterSignatureTest, AppGetNameVector) {
    // secret + each name directly followed by its value, upper case before lower
    // case, + secret; SHA-1 in upper-case hex.
    const std::map<std::string, std::string> signing{
        {"appKey", "00001"}, {"locale", "zh_CN"}, {"messageFormat", "json"},
        {"v", "1.0"},        {"Letters", "YWJj"}, {"method", "app.getName"}};
    EXPECT_EQ(ComputeRouterSignature(signing, {}, "Qm7TwX2pLk9VbN4cRz8HsD1f"),
              "186E48BBDDCEB462E31C0A3C4AFABD95D5C5A935");
}

// Names in the exclusion list are skipped while signing. Adding password but excluding it gives
// back the original signature, while leaving it in changes the signature.
TEST(ComputeRouterSignatureTest, ExcludedNamesDoNotChangeTheSignature) {
    std::map<std::string, std::string> signing{{"a", "1"}, {"b", "2"}};
    const std::string without = ComputeRouterSignature(signing, {}, "s");
    signing["password"] = "secret";
    EXPECT_EQ(ComputeRouterSignature(signing, {"password"}, "s"), without);
    EXPECT_NE(ComputeRouterSignature(signing, {}, "s"), without);
}

}  // namespace
}  // namespace Lumoba::Service
