// Texts shown by labels, message boxes and notices are cut at a character boundary.
#include "ui/shown_text.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace Lumoba::UI {
namespace {

struct CutCase {
    std::string text;
    std::size_t maxBytes;
    std::string shown;
};

TEST(ShownTextTest, LongTextsAreCutBeforeACharacterAndEndInAnEllipsis) {
    const CutCase cases[] = {
        {"short", 8, "short"},
        {"exactly8", 8, "exactly8"},
        {"ninechars", 8, "ninec…"},
        // "中" is three bytes: the cut falls inside the second one and moves before it.
        {"ab中文字", 9, "ab中…"},
        {"ab中文字", 8, "ab中…"},
        {"ab中文字", 7, "ab…"},
        {"中文字", 5, "…"},
        {"abc", 2, ""},
        {std::string(3000000, 'x'), kMaxShownTextBytes,
         std::string(kMaxShownTextBytes - 3, 'x') + "…"},
    };
    for (const CutCase& c : cases) {
        const std::string shown = CutShownText(c.text, c.maxBytes);
        EXPECT_EQ(shown, c.shown) << c.text.substr(0, 20) << " / " << c.maxBytes;
        EXPECT_LE(shown.size(), c.maxBytes);
        EXPECT_TRUE(g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr));
    }
}

}  // namespace
}  // namespace Lumoba::UI
