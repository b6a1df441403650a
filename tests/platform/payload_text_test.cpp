#include "platform/payload_text.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

using namespace Lumoba::Platform;

namespace {

struct PayloadCase {
    const char* name;
    std::string payload;
    std::size_t maxBytes;
    std::string expected;
};

class PayloadTextTest : public testing::TestWithParam<PayloadCase> {};

TEST_P(PayloadTextTest, IsCutAtNulBoundedAndValid) {
    const PayloadCase& c = GetParam();
    const std::string text = PayloadText(c.payload, c.maxBytes);
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(text.size(), c.maxBytes);
    EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
}

constexpr std::size_t kAll = std::string::npos;
// "é" is two bytes, "€" three, U+FFFD (the mend of an invalid byte) three.
const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadTextTest,
    testing::Values(PayloadCase{"Plain", "hello", kAll, "hello"},
                    PayloadCase{"Empty", "", kAll, ""},
                    PayloadCase{"EndsAtFirstNul", std::string("ab\0cd", 5), kAll, "ab"},
                    PayloadCase{"OnlyNul", std::string("\0", 1), kAll, ""},
                    PayloadCase{"CutToBound", "abcdef", 4, "abcd"},
                    PayloadCase{"NulBeforeBound", std::string("ab\0cdef", 7), 4, "ab"},
                    PayloadCase{"ZeroBound", "abc", 0, ""},
                    PayloadCase{"MultibyteFits", "a\xC3\xA9", 3, "a\xC3\xA9"},
                    // A character the bound would split is left out whole.
                    PayloadCase{"MultibyteSplitByBound", "a\xC3\xA9", 2, "a"},
                    PayloadCase{"ThreeByteSplitByBound", "ab\xE2\x82\xAC", 4, "ab"},
                    // Stray continuation bytes after a character do not make the cut
                    // land inside it: the character stays whole, as in the unbounded text.
                    PayloadCase{"CharacterBeforeStrayContinuationBytes",
                                "ab\xE2\x82\xAC\x80\x80", 6, "ab\xE2\x82\xAC"},
                    PayloadCase{"InvalidByteMended",
                                "a\xFF"
                                "b",
                                kAll, "a" + kReplacement + "b"},
                    PayloadCase{"TruncatedSequenceMended", "ab\xE2\x82", kAll,
                                "ab" + kReplacement + kReplacement},
                    // Mending grows the text; the bound still holds and no character is split.
                    PayloadCase{"MendedTextStaysWithinBound", "\xFF\xFF\xFF\xFF", 7,
                                kReplacement + kReplacement}),
    [](const testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

}  // namespace
