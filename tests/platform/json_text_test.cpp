/*
 * These tests check that ParseJson accepts exactly one complete JSON value within depth and size
 * limits. Anything else is refused with an error message, whether it is too deep, too big,
 * truncated, trailing, single-quoted or a bare word. They also check that CompactJson writes a
 * single line that parses back to an equal value.
 */
#include "platform/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Lumoba::Platform;

namespace {

// Builds depth levels of nested arrays. For example, Nested(3) is "[[[]]]".
std::string Nested(unsigned depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct ParseCase {
    const char* name;
    std::string text;
    JsonLimits limits;
    bool accepted;
};

class ParseJsonTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseJsonTest, AcceptsOnlyOneCompleteValueWithinTheLimits) {
    // A refused text must also leave a non-empty error message.
    const ParseCase& c = GetParam();
    std::string error;
    const auto value = ParseJson(c.text, c.limits, &error);
    EXPECT_EQ(value.has_value(), c.accepted) << error;
    if (!c.accepted) {
        EXPECT_FALSE(error.empty());
    }
}

// Designated initialisers set one limit and leave the other at its default. "[" plus kMaxJsonBytes
// spaces plus "]" is two bytes over the default size. Depth 10 exceeds the given maxDepth of 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseJsonTest,
    testing::Values(
        ParseCase{"Object", R"({"a":[1,2,{"b":"\u00e9"}]})", {}, true},
        ParseCase{"Scalar", "42", {}, true},
        ParseCase{"CommentIgnored", "/* note */ {\"a\":1}", {}, true},
        ParseCase{"NestedWithinDepth", Nested(kMaxJsonDepth / 2), {}, true},
        // Deep nesting is refused rather than recursing until the stack runs out.
        ParseCase{"NestedTooDeep", Nested(kMaxJsonDepth * 2), {}, false},
        ParseCase{"NestedFarTooDeep", Nested(200000), {}, false},
        ParseCase{"StricterDepth", Nested(10), {.maxDepth = 4}, false},
        ParseCase{"OverTheSizeLimit", "[" + std::string(kMaxJsonBytes, ' ') + "]", {}, false},
        ParseCase{"OverAGivenSizeLimit", R"({"a":"0123456789"})", {.maxBytes = 8}, false},
        ParseCase{"Empty", "", {}, false}, ParseCase{"Truncated", R"({"a":[1,2)", {}, false},
        ParseCase{"TrailingText", R"({"a":1} {"b":2})", {}, false},
        // Copy-data senders may end their text with a NUL.
        ParseCase{"EndedByNul", std::string("{}\0", 3), {}, true},
        ParseCase{"SingleQuotes", "{'a':1}", {}, false},
        ParseCase{"BareWord", "undefined", {}, false}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The escaped quotes and the non-ASCII letter must survive writing and reading. The written text
// must contain no newline.
TEST(CompactJsonTest, WritesOneLineThatReadsBackTheSame) {
    Json::Value value;
    value["name"] = "é \"q\"";
    value["list"].append(1);
    value["list"].append(Json::Value(Json::objectValue));
    const std::string text = CompactJson(value);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const auto back = ParseJson(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, value);
}

}  // namespace
