#include "addressbar/game_lookup.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "platform/json_text.h"

namespace Lumoba::AddressBar {
namespace {

Json::Value Reply(std::string_view text) {
    return Platform::ParseJson(text).value_or(Json::Value());
}

const char* kNoGame = R"({"appNames": [["", "", "", "", ""]]})";
const char* kTwoGames =
    R"({"appNames": [["1", "方块飞船", "http://h/a.gif", "休闲", "d1"],
                     ["2", "星海航线", "http://h/b.gif", "策略", "d2"]]})";

// "ab" finds no game, so "abc" is not asked for; "a" alone never is.
TEST(GameLookupTest, SkipsTextsThatCannotHaveGames) {
    GameLookup lookup;
    EXPECT_FALSE(lookup.OnTextChanged("a"));
    const auto ab = lookup.OnTextChanged("ab");
    ASSERT_TRUE(ab);
    const auto rows = lookup.OnReply(*ab, Reply(kNoGame));
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
    EXPECT_FALSE(lookup.OnTextChanged("abc"));
    EXPECT_FALSE(lookup.OnTextChanged("xabcd"));
    // Back to a shorter text, or another text: asked again.
    EXPECT_TRUE(lookup.OnTextChanged("ab"));
    EXPECT_TRUE(lookup.OnTextChanged("zz"));
    // A single Chinese character is one character, not three bytes.
    EXPECT_FALSE(lookup.OnTextChanged("星"));
    EXPECT_TRUE(lookup.OnTextChanged("星海"));
}

TEST(GameLookupTest, AReplyWithGamesClearsTheNoGameMark) {
    GameLookup lookup;
    lookup.OnReply(*lookup.OnTextChanged("qq"), Reply(kNoGame));
    const auto xy = lookup.OnTextChanged("xy");
    ASSERT_TRUE(xy);
    ASSERT_TRUE(lookup.OnReply(*xy, Reply(kTwoGames)));
    EXPECT_TRUE(lookup.OnTextChanged("xyz"));
}

// The mark belongs to the text last looked up: typing on after a new lookup
// asks again even when an earlier text had no game.
TEST(GameLookupTest, TheNoGameMarkIsForTheLastLookup) {
    GameLookup lookup;
    lookup.OnReply(*lookup.OnTextChanged("ab"), Reply(kNoGame));
    ASSERT_TRUE(lookup.OnTextChanged("cd"));  // no reply yet
    EXPECT_TRUE(lookup.OnTextChanged("cde"));
}

TEST(GameLookupTest, RepliesToOlderTextsAndMalformedRepliesChangeNothing) {
    GameLookup lookup;
    const auto first = lookup.OnTextChanged("fk");
    const auto second = lookup.OnTextChanged("fkf");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(lookup.OnReply(*first, Reply(kTwoGames)));
    for (const char* bad : {"null", "[]", R"({"appNames": 3})", R"({"code": 1})"})
        EXPECT_FALSE(lookup.OnReply(*second, Reply(bad))) << bad;
    // Elements of the wrong shape are skipped; at most three rows.
    const auto rows = lookup.OnReply(*second, Reply(R"({"appNames": [7, ["1", "a"], ["2", "b"],
        ["3", "c", "", "", ""], ["4", "d"], [5, "e"]]})"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ(rows->at(0).id, "1");
    EXPECT_EQ(rows->at(0).name, "a");
    EXPECT_EQ(rows->at(0).iconUrl, "");
    EXPECT_EQ(rows->at(2).name, "c");
}

TEST(GameLookupTest, ReplyTextIsMadeValidUtf8) {
    GameLookup lookup;
    const auto n = lookup.OnTextChanged("ab");
    Json::Value reply;
    reply["appNames"][0][0] = "1";
    reply["appNames"][0][1] = std::string("bad\xFF name");
    const auto rows = lookup.OnReply(*n, reply);
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_TRUE(g_utf8_validate(rows->front().name.c_str(), -1, nullptr));
}

}  // namespace
}  // namespace Lumoba::AddressBar
