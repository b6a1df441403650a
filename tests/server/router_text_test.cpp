// Decoding of what a router query carries: the query itself, Base64 values, UTF-8.
#include "server/router_text.h"

#include <gtest/gtest.h>

#include "server/query_parameters.h"
#include "service/router_signature.h"

namespace Lumoba::Server {
namespace {

// valid says whether Parse should succeed, and entries lists the expected pairs in order.
struct QueryCase {
    const char* name;
    std::string query;
    bool valid;
    std::vector<std::pair<std::string, std::string>> entries;
};

class QueryParametersTest : public ::testing::TestWithParam<QueryCase> {};

// Entries must keep the query's order and any repeated names.
TEST_P(QueryParametersTest, ParsesOrRefuses) {
    const QueryCase& c = GetParam();
    const auto parsed = QueryParameters::Parse(c.query);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (parsed) {
        EXPECT_EQ(parsed->Entries(), c.entries);
    }
}

// In these rows, '+' decodes to a space and %2B to a plus sign. Empty pieces are skipped. A
// missing '=', an empty name, a short or bad escape, or a query longer than kMaxQueryBytes each
// make Parse fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryParametersTest,
    ::testing::Values(
        QueryCase{"Plain", "a=1&b=2", true, {{"a", "1"}, {"b", "2"}}},
        QueryCase{"PlusAndEscapes", "t=a+b%2B%0D%0A", true, {{"t", "a b+\r\n"}}},
        QueryCase{"EmptyPiecesSkipped", "&a=1&&b=&", true, {{"a", "1"}, {"b", ""}}},
        QueryCase{"RepeatsKept", "a=1&a=2", true, {{"a", "1"}, {"a", "2"}}},
        QueryCase{"Empty", "", true, {}}, QueryCase{"BadHex", "a=%zz", false, {}},
        QueryCase{"TruncatedEscape", "a=%4", false, {}}, QueryCase{"EscapeAtEnd", "a=%", false, {}},
        QueryCase{"NoEquals", "a=1&b", false, {}}, QueryCase{"NoName", "=1", false, {}},
        QueryCase{"TooLong", "a=" + std::string(QueryParameters::kMaxQueryBytes, 'x'), false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The signing map and First both keep the first value of a repeated name, and later values are
// dropped.
TEST(QueryParametersTest, SigningMapKeepsTheFirstValue) {
    const auto parsed = QueryParameters::Parse("a=1&a=2&b=3");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->SigningMap(), (std::map<std::string, std::string>{{"a", "1"}, {"b", "3"}}));
    EXPECT_EQ(*parsed->First("a"), "1");
}

TEST(QueryParametersTest, RefusesTooManyParameters) {
    std::string query;
    // The loop adds kMaxParameters + 1 pieces, one more than the limit.
    for (std::size_t i = 0; i <= QueryParameters::kMaxParameters; ++i) query += "p=1&";
    EXPECT_FALSE(QueryParameters::Parse(query));
}

struct Base64Case {
    const char* name;
    std::string text;
    std::optional<std::string> decoded;
};

class RouterBase64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(RouterBase64Test, DecodesStrictly) {
    // The decoder is strict: a wrong result is compared against nullopt, so any refusal must
    // produce an empty optional.
    EXPECT_EQ(DecodeRouterBase64(GetParam().text), GetParam().decoded);
}

// CR LF inside the text is skipped. A length that is not a multiple of four, a stray character,
// padding in the middle, three padding characters or URL-safe letters each give nullopt.
INSTANTIATE_TEST_SUITE_P(Cases, RouterBase64Test,
                         ::testing::Values(Base64Case{"Padded", "YWI=", "ab"},
                                           Base64Case{"TwoPad", "YQ==", "a"},
                                           Base64Case{"NoPad", "YWJj", "abc"},
                                           Base64Case{"Empty", "", ""},
                                           Base64Case{"LineBreaks", "YW\r\nJj", "abc"},
                                           Base64Case{"WrongLength", "YWJ", std::nullopt},
                                           Base64Case{"StrayCharacter", "YW*j", std::nullopt},
                                           Base64Case{"PaddingInside", "YQ==YWJj", std::nullopt},
                                           Base64Case{"ThreePad", "Y===", std::nullopt},
                                           Base64Case{"UrlAlphabet", "YW-_", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RouterBase64Test, RoundTripsTheClientsLongLines) {
    const std::string value(200, 'z');  // several 76-character lines, "\r\n" after each
    const std::string encoded = Service::EncodeRouterBase64(value);
    ASSERT_NE(encoded.find("\r\n"), std::string::npos);
    EXPECT_EQ(DecodeRouterBase64(encoded), value);
    // 57 bytes are 19 groups of three bytes, which encode to 76 characters, so the encoder's line
    // break falls at the very end.
    const std::string exact(57, 'q');  // exactly one full line, break at the very end
    EXPECT_EQ(DecodeRouterBase64(Service::EncodeRouterBase64(exact)), exact);
}

// Truncated sequences, overlong forms, surrogates and bytes that are never valid are all refused,
// while an empty string passes.
TEST(Utf8Test, AcceptsWellFormedAndRefusesBroken) {
    EXPECT_TRUE(IsValidUtf8("abc"));
    EXPECT_TRUE(IsValidUtf8("未分组帐号"));
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_FALSE(IsValidUtf8("\xC3"));          // truncated
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(
        IsValidUtf8("ab\xFF"
                    "cd"));  // never valid
}

}  // namespace
}  // namespace Lumoba::Server
