// The inline text markup and the attribute-string parsers (no display needed).
#include "ui/markup.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ui/attribute_list.h"
#include "ui/attribute_value.h"
#include "ui/image_ref.h"

using namespace Lumoba::UI;

namespace {

// Pango parses the whole string as markup (length -1 means up to the terminating NUL, accelerator
// marker 0 means none) and all outputs are discarded, so only the yes/no answer of well-formedness
// is used.
bool IsValidPango(const std::string& markup) {
    return pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr);
}

// One conversion case: the inline markup, the exact Pango markup MarkupToPango must give, and the
// text MarkupToPlainText must give.
struct MarkupCase {
    std::string input;
    std::string pango;
    std::string plain;
};

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, ConvertsToValidPango) {
    const auto& c = GetParam();
    // The font lookup maps id 1 to a font description and any other id to an empty string, so "<f
    // 9>" checks that an empty lookup still yields a bare, balanced span.
    const std::string out =
        MarkupToPango(c.input, [](int id) { return id == 1 ? std::string("Sans Bold 14px") : ""; });
    EXPECT_EQ(out, c.pango);
    EXPECT_TRUE(IsValidPango(out)) << out;
    EXPECT_EQ(MarkupToPlainText(c.input), c.plain);
}

// Besides plain conversions, the cases pin down recovery: a stray ">" is escaped, an unclosed
// colour is closed at the end, unknown tags become escaped text, a stray close is dropped, crossed
// closes like "<b><c>x</b>y</c>" close the span with the bold and drop the later "</c>", an
// unparsable colour gives a bare span, and "#80FF0000" loses its alpha byte to give "#FF0000".
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTest,
    ::testing::Values(
        MarkupCase{"<c #666666>功能暂未实现</c>",
                   "<span foreground=\"#666666\">功能暂未实现</span>", "功能暂未实现"},
        MarkupCase{"a<n>b", "a\nb", "a\nb"}, MarkupCase{"<b>x</b>", "<b>x</b>", "x"},
        MarkupCase{"<f 1>big</f>", "<span font_desc=\"Sans Bold 14px\">big</span>", "big"},
        MarkupCase{"<f 9>unknown font</f>", "<span>unknown font</span>", "unknown font"},
        // A spec text with a stray ">" and an unclosed colour at the end.
        MarkupCase{"<c #666666>删除后帐号将不可恢复></c>!",
                   "<span foreground=\"#666666\">删除后帐号将不可恢复&gt;</span>!",
                   "删除后帐号将不可恢复>!"},
        MarkupCase{"<c #333333><b>未分组</b></c><c #666666>!",
                   "<span foreground=\"#333333\"><b>未分组</b></span><span "
                   "foreground=\"#666666\">!</span>",
                   "未分组!"},
        MarkupCase{"a < b & c", "a &lt; b &amp; c", "a < b & c"},
        MarkupCase{"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;", "<script>x</script>"},
        MarkupCase{"</b>stray close", "stray close", "stray close"},
        MarkupCase{"<b><c #FF0000>x</b>y</c>", "<b><span foreground=\"#FF0000\">x</span></b>y",
                   "xy"},
        MarkupCase{"<c nonsense>x</c>", "<span>x</span>", "x"},
        MarkupCase{"<c #80FF0000>alpha</c>", "<span foreground=\"#FF0000\">alpha</span>", "alpha"},
        MarkupCase{"\"quoted\" 'x'", "&quot;quoted&quot; &apos;x&apos;", "\"quoted\" 'x'"}));

// 2000 texts of 8 pieces each, drawn from fragments that include broken ones like "<c", a lone "<"
// and closes never opened; only well-formedness is checked, not the exact output.
TEST(MarkupFuzz, AlwaysWellFormed) {
    const std::vector<std::string> parts = {"<c #666666>", "</c>", "<b>",  "</b>", "<n>",
                                            "<f 1>",       "</f>", "<",    ">",    "&",
                                            "文字",        "<i>",  "</u>", "<c",   "x"};
    // A fixed seed makes every run draw the same texts, so a failure repeats with the same input.
    unsigned seed = 7;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = 0; i < 8; ++i) {
            // Linear congruential step; unsigned arithmetic wraps modulo 2^32, and the piece is
            // picked from bits 16 and up.
            seed = seed * 1103515245u + 12345u;
            text += parts[(seed >> 16) % parts.size()];
        }
        const std::string out = MarkupToPango(text);
        ASSERT_TRUE(IsValidPango(out)) << text << " -> " << out;
    }
}

// The deepest nesting of tags in Pango markup made by MarkupToPango (its text has
// every "<" escaped).
std::size_t NestingDepth(const std::string& pango) {
    std::size_t depth = 0, deepest = 0;
    // Each "<" is counted as the start of a tag, which holds only because text "<" is escaped; for
    // example, "<b><i>x</i></b>" rises to 1, then 2, then falls, giving 2.
    for (std::size_t i = pango.find('<'); i != std::string::npos; i = pango.find('<', i + 1)) {
        if (pango[i + 1] == '/') {
            --depth;
        } else {
            deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct ManyTagsCase {
    const char* label;
    std::string markup;
    std::string plain;
};

// Replies of 300,000 tags: the result stays valid, shows the right text, nests no
// deeper than the limit and grows in proportion to the input.
TEST(MarkupBounds, ThreeHundredThousandTagsGiveBoundedValidMarkup) {
    // The "pairs" case repeats n / 2 pairs of "<b>x</b>", so it also holds 300,000 tags.
    const int n = 300000;
    const ManyTagsCase cases[] = {
        {"nested colours never closed", Repeat("<c #FF0000>", n) + "x", "x"},
        {"pairs one after the other", Repeat("<b>x</b>", n / 2), Repeat("x", n / 2)},
        {"opening brackets without a closing one", Repeat("<", n), Repeat("<", n)},
        {"closings of a kind never opened", "<b>" + Repeat("</i>", n) + "x</b>y", "xy"},
        {"unknown tags", Repeat("<zz>", n), Repeat("<zz>", n)},
    };
    for (const ManyTagsCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string out = MarkupToPango(c.markup);
        EXPECT_LE(NestingDepth(out), kMaxMarkupDepth);
        // Eight output bytes per input byte leaves room for escaping, for example "<zz>" (4 bytes)
        // becoming "&lt;zz&gt;" (10 bytes).
        EXPECT_LE(out.size(), 8 * c.markup.size());
        EXPECT_TRUE(IsValidPango(out));
        EXPECT_EQ(MarkupToPlainText(c.markup), c.plain);
    }
}

TEST(MarkupBounds, TagsPastTheDepthLimitAreLeftOutWithTheirClosingTags) {
    // Twenty nested "<b>" keep only the first kMaxMarkupDepth opens, and exactly as many closes,
    // so the output stays balanced.
    const std::string deep = Repeat("<b>", 20) + "x" + Repeat("</b>", 20) + "y";
    EXPECT_EQ(MarkupToPango(deep),
              Repeat("<b>", kMaxMarkupDepth) + "x" + Repeat("</b>", kMaxMarkupDepth) + "y");
    // A closing tag of a dropped one does not close an outer tag early.
    const std::string mixed = "<i>" + Repeat("<b>", 16) + "x</b>y" + Repeat("</b>", 15) + "z</i>w";
    // The literal 15 assumes kMaxMarkupDepth is 16: "<i>" takes one level, so the 16th "<b>" is
    // dropped, its "</b>" right after x is swallowed, and y stays inside all 15 kept bolds.
    EXPECT_EQ(MarkupToPango(mixed),
              "<i>" + Repeat("<b>", 15) + "xy" + Repeat("</b>", 15) + "z</i>w");
}

struct ListCase {
    std::string text;
    bool ok;
    AttributeList expected;
};

class AttributeListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(AttributeListTest, Parses) {
    std::string error;
    const auto parsed = ParseAttributeList(GetParam().text, &error);
    // On failure the expected list is ignored; instead the parser must have written a non-empty
    // error message.
    ASSERT_EQ(parsed.has_value(), GetParam().ok) << error;
    if (parsed)
        EXPECT_EQ(*parsed, GetParam().expected);
    else
        EXPECT_FALSE(error.empty());
}

// Single quotes and surrounding spaces are accepted, and an empty string gives an empty list; an
// unquoted value, an unterminated quote, a missing name or a missing "=" must fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeListTest,
    ::testing::Values(ListCase{"width=\"17\" bkimage=\"file='X.png' source='0,0,17,18'\"",
                               true,
                               {{"width", "17"}, {"bkimage", "file='X.png' source='0,0,17,18'"}}},
                      ListCase{"  a = 'v w'  ", true, {{"a", "v w"}}}, ListCase{"", true, {}},
                      ListCase{"width=17", false, {}}, ListCase{"width=\"17", false, {}},
                      ListCase{"=\"x\"", false, {}}, ListCase{"width", false, {}}));

TEST(ImageRefTest, ReadsReferences) {
    auto s = ParseImageRef("file='MESSAGE_MAIN_BG.png' source='6,6,1087,494' corner='10,10,10,10'");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->file, "MESSAGE_MAIN_BG.png");
    EXPECT_EQ(s->source, (Rect{6, 6, 1087, 494}));
    EXPECT_EQ(s->corner, (Rect{10, 10, 10, 10}));
    auto bare = ParseImageRef("MAIN_TAB_NORMAL_BG.png");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->file, "MAIN_TAB_NORMAL_BG.png");
    // The empty string parses successfully to an empty reference, so the result is dereferenced
    // without a check.
    EXPECT_TRUE(ParseImageRef("")->IsEmpty());
    // Rejected cases: a non-numeric rectangle, an unknown key, no file, a "fade" key, and an
    // unterminated quote.
    for (const char* bad : {"file='x.png' source='a,b'", "file='x.png' wobble='1'",
                            "source='0,0,1,1'", "file='x.png' fade='300'", "file='x.png"})
        EXPECT_FALSE(ParseImageRef(bad)) << bad;
}

TEST(AttributeValueTest, Colours) {
    // Six hex digits get an opaque FF alpha in the top byte, eight digits take their first two as
    // alpha, and "0x" works like "#"; a wrong length or a non-hex digit fails.
    EXPECT_EQ(ParseColour("#FF7A1A"), 0xFFFF7A1Au);
    EXPECT_EQ(ParseColour("0x515151"), 0xFF515151u);
    EXPECT_EQ(ParseColour("#80000000"), 0x80000000u);
    EXPECT_FALSE(ParseColour("#12345"));
    EXPECT_FALSE(ParseColour("#GG0000"));
    EXPECT_EQ(ParseRect("0,3,0,-3"), (Rect{0, 3, 0, -3}));
    EXPECT_FALSE(ParseRect("1,2,3,4,5"));
}

}  // namespace
