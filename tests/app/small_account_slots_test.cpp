/*
 * Tests the small-account slots, numbered 1 to 9, with slot 0 counting as the shared session.
 * LowestFreeSmallAccountSlot picks the next slot from those already in use.
 * SmallAccountDataFolders and SmallAccountMark derive a slot's own folders and label. The slot
 * reaches a browser process as an "s:" token, which ComposeBrowserCommandLine writes and
 * Core_Instance::parse reads back.
 */
#include "app/small_account_slots.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/browser_command_line.h"
#include "app/core_instance.h"
#include "tests/support/xdg_folders.h"

using namespace Lumoba::App;

namespace {

TEST(SmallAccountSlotsTest, TheLowestSlotNoTabUsesIsTaken) {
    struct Case {
        const char* name;
        std::vector<int> inUse;
        std::optional<int> expected;
    };
    // Values outside 1..9 are ignored and repeats count once. For {1, 3, 2, 5} the lowest unused
    // slot is 4, and when 1 through 9 are all present the result is nullopt.
    const Case cases[] = {
        {"none in use", {}, 1},
        {"the shared session does not count", {0, 0, 0}, 1},
        {"a gap is filled first", {1, 3, 2, 5}, 4},
        {"repeats and strangers", {1, 1, -1, 10, 99}, 2},
        {"all taken", {9, 8, 7, 6, 5, 4, 3, 2, 1}, std::nullopt},
        {"all taken with extras", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LowestFreeSmallAccountSlot(c.inUse), c.expected) << c.name;
}

TEST(SmallAccountSlotsTest, EachSlotHasFoldersOfItsOwnAndAMark) {
    const auto one = SmallAccountDataFolders("/d", 1);
    const auto two = SmallAccountDataFolders("/d", 2);
    EXPECT_EQ(one.data, "/d/small-accounts/1/web");
    EXPECT_EQ(one.cache, "/d/small-accounts/1/web-cache");
    EXPECT_NE(one.data, two.data);
    EXPECT_EQ(SmallAccountMark(1), "小1");
    EXPECT_EQ(SmallAccountMark(9), "小9");
    // -1, 0 and 10 test both edges of 1..9; a value outside that range gets an empty mark rather
    // than a label.
    for (int notASlot : {-1, 0, 10}) {
        EXPECT_FALSE(IsSmallAccountSlot(notASlot)) << notASlot;
        EXPECT_EQ(SmallAccountMark(notASlot), "") << notASlot;
    }
}

using SlotCommandLineTest = Lumoba::Testing::TempXdgFolder;

// The slot travels on the tab's command line after the address, where no address
// can put a token; only the slots of small accounts are read.
TEST_F(SlotCommandLineTest, TheSlotTokenIsWrittenAndReadBack) {
    const auto line = ComposeBrowserCommandLine("/p/LumobaBox", "http://u.cn/", 1234, 88, 7, 3);
    ASSERT_TRUE(line);
    // The slot token comes last, after the fixed fields; slots 0, -2 and 10 produce no token at
    // all.
    EXPECT_EQ(*line, "/p/LumobaBox --browser http://u.cn/ c: h:1234 p:88 n:7 e:0 s:3 ");
    for (int noSlot : {0, -2, 10})
        EXPECT_EQ(*ComposeBrowserCommandLine("/p/LumobaBox", "http://u.cn/", 1234, 88, 7, noSlot),
                  "/p/LumobaBox --browser http://u.cn/ c: h:1234 p:88 n:7 e:0 ")
            << noSlot;

    struct Case {
        const char* name;
        std::string line;
        std::string url;
        int slot;
    };
    // An "s:" inside the address, even after an encoded blank, stays part of startUrl. A token
    // that is out of range, negative or not a number parses as slot 0, while the rest of the line
    // still parses.
    const Case cases[] = {
        {"slot", "--browser http://u.cn/ c: h:1 p:2 n:7 e:0 s:3 ", "http://u.cn/", 3},
        {"no slot", "--browser http://u.cn/ c: h:1 p:2 n:7 e:0 ", "http://u.cn/", 0},
        {"address holding a slot-like text", "--browser http://u.cn/?s:4 c: h:1 p:2 n:7 e:0 ",
         "http://u.cn/?s:4", 0},
        {"address of a composed line", "--browser http://u.cn/%20s:4 c: h:1 p:2 n:7 e:0 ",
         "http://u.cn/%20s:4", 0},
        {"out of range", "--browser u c: h:1 p:2 n:7 e:0 s:10 ", "u", 0},
        {"negative", "--browser u c: h:1 p:2 n:7 e:0 s:-1 ", "u", 0},
        {"not a number", "--browser u c: h:1 p:2 n:7 e:0 s:x ", "u", 0},
    };
    for (const auto& c : cases) {
        Core_Instance inst;
        ASSERT_TRUE(inst.parse(c.line)) << c.name;
        EXPECT_EQ(inst.startUrl, c.url) << c.name;
        EXPECT_EQ(inst.tabId, 7) << c.name;
        EXPECT_EQ(inst.sessionSlot, c.slot) << c.name;
    }
    // An address with a blank and a slot-like word is written so it cannot add one.
    const auto hostile = ComposeBrowserCommandLine("/p/LumobaBox", "http://u.cn/ s:4", 1234, 88, 7);
    ASSERT_TRUE(hostile);
    Core_Instance inst;
    // programPath is set to the path that the composed line begins with. The raw blank inside the
    // address still leaves sessionSlot at 0, not 4.
    inst.programPath = "/p/LumobaBox";
    ASSERT_TRUE(inst.parse(*hostile));
    EXPECT_EQ(inst.sessionSlot, 0);
}

}  // namespace
