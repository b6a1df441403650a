/*
 * Checks MakeValidUtf8 against a table of inputs. Valid UTF-8 must come back unchanged, including
 * empty text, CJK, emoji and an embedded NUL. Each malformed sequence must be replaced with kFffd.
 */
#include "browser/web_extension/bridge_text.h"

#include <gtest/gtest.h>

namespace Lumoba::Web {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

struct Utf8Case {
    std::string input;
    std::string expected;
};

class MakeValidUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(MakeValidUtf8Test, RepairsOnlyWhatIsBroken) {
    EXPECT_EQ(MakeValidUtf8(GetParam().input), GetParam().expected);
}

// In every broken case each byte of the rejected sequence costs one kFffd. The three bytes of the
// lone surrogate give three, the two bytes cut at the end give two, and a lone 0xFF before "ok"
// gives one while "ok" is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeValidUtf8Test,
    ::testing::Values(Utf8Case{"", ""}, Utf8Case{"plain {\"a\":1}", "plain {\"a\":1}"},
                      Utf8Case{"游戏 é 😀", "游戏 é 😀"},
                      Utf8Case{std::string("a\0b", 3), std::string("a\0b", 3)},
                      // A lone surrogate as JavaScriptCore encodes it (CESU style).
                      Utf8Case{"a\xED\xA0\x80z", "a" + kFffd + kFffd + kFffd + "z"},
                      Utf8Case{"\x80", kFffd},              // stray continuation
                      Utf8Case{"\xC0\xAF", kFffd + kFffd},  // overlong slash
                      Utf8Case{"\xE6\xB8", kFffd + kFffd},  // cut at the end
                      Utf8Case{"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // > U+10FFFF
                      Utf8Case{"\xFF"
                               "ok",
                               kFffd + "ok"}));

}  // namespace
}  // namespace Lumoba::Web
