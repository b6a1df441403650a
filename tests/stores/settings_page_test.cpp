#include "stores/settings_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "stores/auto_start_entry.h"
#include "stores/setting_property_tree_mgr.h"
#include "stores/settings_table.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Utils {
namespace {

using ::testing::_;
using ::testing::Return;
using Outcome = SettingChangeResult::Outcome;

class MockRegistrar : public IHotKeyRegistrar {
  public:
    MOCK_METHOD(bool, RegisterBossKey, (unsigned modifiers, unsigned key), (override));
    MOCK_METHOD(void, UnregisterBossKey, (), (override));
};

class FakePicker : public IFolderPicker {
  public:
    std::optional<std::string> PickFolder(std::string_view title) override {
        lastTitle = title;
        return answer;
    }
    std::optional<std::string> answer;
    std::string lastTitle;
};

TEST(SettingsPageReplyTest, EmptyTableGivesTheFourSwitches) {
    EXPECT_EQ(BuildSettingsPageReply({}),
              R"({"autoStart":false,"popConfirm":false,"bSwitchTabByMouseWheel":false,)"
              R"("bDoubleCloseTab":false})");
}

TEST(SettingsPageReplyTest, FullTableInMemberOrderWithBothEncodings) {
    SettingsTable t{
        {"bAutoStart", true},
        {"bPopConfirm", false},
        {"bSwitchTabByMouseWheel", true},
        {"bDoubleCloseTab", false},
        {"webCache", std::string("/c/\"w\"")},
        {"speedCache", std::string("/s")},
        {"bossKey", std::int32_t{(2 | 1) << 16 | 0x1141}},        // Ctrl+Alt, key byte 0x41
        {"catchScreenKey", std::int32_t{(8 | 32) << 16 | 0x51}},  // Ctrl+Alt+Q
        {"recordVideoKey", std::int32_t{0}},
        {"splitScreenKey", std::int32_t{4 << 16 | 0x53}},  // Shift+S
    };
    EXPECT_EQ(BuildSettingsPageReply(t),
              R"({"autoStart":true,"popConfirm":false,"bSwitchTabByMouseWheel":true,)"
              R"("bDoubleCloseTab":false,"WebCacheFilePath":"/c/\"w\"",)"
              R"("SpeedUpCacheFilePath":"/s",)"
              R"("bossKey":{"hotKey":65,"bCtrl":true,"bShift":false,"bAtl":true},)"
              R"("catchScreenKey":{"hotKey":81,"bCtrl":true,"bShift":false,"bAtl":true},)"
              R"("splitScreenKey":{"hotKey":83,"bCtrl":false,"bShift":true,"bAtl":false}})");
}

TEST(SettingsPageReplyTest, BossKeyStoredAsZeroIsSentButZeroShortcutIsNot) {
    SettingsTable t{{"bossKey", std::int32_t{0}}, {"catchScreenKey", std::int32_t{0}}};
    const std::string reply = BuildSettingsPageReply(t);
    EXPECT_NE(reply.find(R"("bossKey":{"hotKey":0,"bCtrl":false,"bShift":false,"bAtl":false})"),
              std::string::npos);
    EXPECT_EQ(reply.find("catchScreenKey"), std::string::npos);
}

class SettingsChangeTest : public Testing::TempXdgFolder {
  protected:
    SettingChangeResult Apply(const std::string& json) {
        return ApplySettingChange(json, {table, &registrar, &picker, "/opt/Lumoba Box/LumobaBox"});
    }
    SettingsTable table;
    ::testing::StrictMock<MockRegistrar> registrar;
    FakePicker picker;
};

struct SwitchCase {
    const char* item;
    const char* key;
};

class SwitchChangeTest : public SettingsChangeTest,
                         public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchChangeTest, PutsTheSelectedFlagUnderItsKey) {
    for (bool selected : {true, false}) {
        auto result = Apply(std::string(R"({"setItem":")") + GetParam().item + R"(","bSelected":)" +
                            (selected ? "true" : "false") + "}");
        EXPECT_EQ(result.outcome, Outcome::Changed);
        EXPECT_EQ(result.putKeys, std::vector<std::string>{GetParam().key});
        bool value = !selected;
        EXPECT_TRUE(GetSettingBool(GetParam().key, value, table));
        EXPECT_EQ(value, selected);
    }
}

INSTANTIATE_TEST_SUITE_P(Items, SwitchChangeTest,
                         ::testing::Values(SwitchCase{"popConfirm", "bPopConfirm"},
                                           SwitchCase{"autoStart", "bAutoStart"},
                                           SwitchCase{"bSwitchTabByMouseWheel",
                                                      "bSwitchTabByMouseWheel"},
                                           SwitchCase{"bDoubleCloseTab", "bDoubleCloseTab"}));

TEST_F(SettingsChangeTest, AutoStartWritesAndRemovesThePrivateEntry) {
    const auto entry = root_ / "config" / "autostart" / "lumoba.desktop";
    EXPECT_EQ(AutoStartEntry::EntryPath(), entry);
    ASSERT_EQ(Apply(R"({"setItem":"autoStart","bSelected":true})").outcome, Outcome::Changed);
    const std::string text = ReadFile(entry);
    EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(text.find("Type=Application"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/Lumoba Box/LumobaBox\"\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(entry.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(Apply(R"({"setItem":"autoStart","bSelected":false})").outcome, Outcome::Changed);
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Turning it off again, with no entry there, succeeds silently.
    EXPECT_EQ(Apply(R"({"setItem":"autoStart","bSelected":false})").outcome, Outcome::Changed);
}

TEST_F(SettingsChangeTest, AutoStartExecEscapesSpecialCharacters) {
    const std::string text = AutoStartEntry::EntryText("/o\"p$t/100%/a\\b");
    EXPECT_NE(text.find(R"(Exec="/o\\"p\\$t/100%%/a\\\\b")"), std::string::npos) << text;
}

TEST_F(SettingsChangeTest, AutoStartThatCannotBeWrittenIsNotStored) {
    std::filesystem::create_directories(AutoStartEntry::EntryPath());  // a folder in the way
    std::filesystem::create_directories(AutoStartEntry::EntryPath() / "x");
    auto result = Apply(R"({"setItem":"autoStart","bSelected":true})");
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_TRUE(table.empty());
}

TEST_F(SettingsChangeTest, FolderPickerStoresPathAndRepliesWithElementId) {
    picker.answer = "/home/u/cache";
    auto result = Apply(R"({"setItem":"WebCacheFilePath","elId":"web-cache"})");
    EXPECT_EQ(picker.lastTitle, kFolderPickerTitle);
    EXPECT_EQ(result.outcome, Outcome::Changed);
    std::string stored;
    EXPECT_TRUE(GetSettingString("webCache", stored, table));
    EXPECT_EQ(stored, "/home/u/cache");
    EXPECT_EQ(result.pageReply, R"({"filepath":"/home/u/cache","error":"","elId":"web-cache"})");

    result = Apply(R"({"setItem":"SpeedUpCacheFilePath","elId":7})");
    EXPECT_TRUE(GetSettingString("speedCache", stored, table));
    EXPECT_EQ(result.pageReply, R"({"filepath":"/home/u/cache","error":"","elId":7})");
}

TEST_F(SettingsChangeTest, CancelledPickerChangesNothingAndSendsNoReply) {
    picker.answer.reset();
    auto result = Apply(R"({"setItem":"WebCacheFilePath","elId":"x"})");
    EXPECT_EQ(result.outcome, Outcome::NoChange);
    EXPECT_FALSE(result.pageReply);
    EXPECT_TRUE(table.empty());
}

TEST_F(SettingsChangeTest, BossKeyIsStoredOnlyWhenRegistered) {
    ::testing::InSequence order;
    EXPECT_CALL(registrar, UnregisterBossKey());
    EXPECT_CALL(registrar, RegisterBossKey(2u | 4u, 0x42u)).WillOnce(Return(true));
    auto result = Apply(R"({"setItem":"bossKey","hotKey":66,"bCtrl":true,"bShift":true})");
    EXPECT_EQ(result.outcome, Outcome::Changed);
    int value = 0;
    EXPECT_TRUE(GetSettingInt("bossKey", value, table));
    EXPECT_EQ(value, (6 << 16) | 66);
    EXPECT_FALSE(result.hotKeyNotice);

    // Refused: the stored key stays, and is registered again so that it keeps working.
    EXPECT_CALL(registrar, UnregisterBossKey());
    EXPECT_CALL(registrar, RegisterBossKey(1u, 0x43u)).WillOnce(Return(false));
    EXPECT_CALL(registrar, UnregisterBossKey());
    EXPECT_CALL(registrar, RegisterBossKey(6u, 66u)).WillOnce(Return(true));
    result = Apply(R"({"setItem":"bossKey","hotKey":67,"bAtl":true})");
    EXPECT_EQ(result.outcome, Outcome::Refused);
    GetSettingInt("bossKey", value, table);
    EXPECT_EQ(value, (6 << 16) | 66);
}

TEST_F(SettingsChangeTest, BossKeyWithoutModifierDoesNothing) {
    auto result = Apply(R"({"setItem":"bossKey","hotKey":66,"bCtrl":false})");
    EXPECT_EQ(result.outcome, Outcome::NoChange);
    EXPECT_TRUE(table.empty());
}

struct ShortcutCase {
    const char* item;
    int hotKeyIndex;
};

class ShortcutChangeTest : public SettingsChangeTest,
                           public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(ShortcutChangeTest, StoresEncodingBAndAnnouncesIt) {
    auto result = Apply(std::string(R"({"setItem":")") + GetParam().item +
                        R"(","hotKey":65,"bCtrl":true,"bShift":true,"bAtl":true})");
    EXPECT_EQ(result.outcome, Outcome::Changed);
    int value = 0;
    EXPECT_TRUE(GetSettingInt(GetParam().item, value, table));
    EXPECT_EQ(value, (44 << 16) | 65);
    EXPECT_EQ(result.hotKeyNotice, R"({"hotKeyIndex":)" + std::to_string(GetParam().hotKeyIndex) +
                                       R"(,"flag":44,"vk":65})");
}

TEST_P(ShortcutChangeTest, NoModifierOrKeyZeroLeavesTheValue) {
    PutSetting(GetParam().item, std::int32_t{123}, table);
    for (const std::string args : {R"("hotKey":65)", R"("hotKey":0,"bCtrl":true)"}) {
        auto result = Apply(std::string(R"({"setItem":")") + GetParam().item + "\"," + args + "}");
        EXPECT_EQ(result.outcome, Outcome::NoChange) << args;
        EXPECT_FALSE(result.hotKeyNotice);
    }
    int value = 0;
    GetSettingInt(GetParam().item, value, table);
    EXPECT_EQ(value, 123);
}

INSTANTIATE_TEST_SUITE_P(Items, ShortcutChangeTest,
                         ::testing::Values(ShortcutCase{"splitScreenKey", 1},
                                           ShortcutCase{"catchScreenKey", 2},
                                           ShortcutCase{"recordVideoKey", 3}));

class MalformedChangeTest : public SettingsChangeTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(MalformedChangeTest, IsIgnoredWithoutChange) {
    auto result = Apply(GetParam());
    EXPECT_EQ(result.outcome, Outcome::Invalid);
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(result.hotKeyNotice);
    EXPECT_FALSE(result.pageReply);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, MalformedChangeTest,
    ::testing::Values("", "not json", "[1,2]", R"({"setItem":5})", R"({"setItem":"unknown"})",
                      R"({"setItem":"popConfirm"})", R"({"setItem":"popConfirm","bSelected":{}})",
                      R"({"setItem":"catchScreenKey","hotKey":"A","bCtrl":true})",
                      R"({"setItem":"catchScreenKey","hotKey":70000,"bCtrl":true})",
                      R"({"setItem":"catchScreenKey","hotKey":-1,"bCtrl":true})",
                      R"({"setItem":"catchScreenKey","hotKey":65,"bCtrl":[]})",
                      R"({"setItem":"bossKey","hotKey":65.5,"bCtrl":true})",
                      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["));

TEST(HotKeyTableTest, ListsShortcutsWithModifierAndKeyInStartOrder) {
    SettingsTable t{
        {"catchScreenKey", std::int32_t{8 << 16 | 0x51}},
        {"splitScreenKey", std::int32_t{4 << 16 | 0x153}},  // only the low byte is sent
        {"recordVideoKey", std::int32_t{0x52}},             // no modifier: left out
        {"addFovoritesKey", std::int32_t{8 << 16}},         // no key: left out
        {"openNewWindowKey", std::int32_t{8 << 16 | 0x4E}},
        {"bossKey", std::int32_t{2 << 16 | 0x41}},  // not a shortcut
    };
    EXPECT_EQ(BuildHotKeyTable(t), R"([{"hotKeyIndex":1,"flag":4,"vk":83},)"
                                   R"({"hotKeyIndex":2,"flag":8,"vk":81},)"
                                   R"({"hotKeyIndex":9,"flag":8,"vk":78}])");
    EXPECT_EQ(BuildHotKeyTable({}), "[]");
}

TEST(HotKeyTableTest, StartupRegistersTheStoredBossKey) {
    ::testing::StrictMock<MockRegistrar> registrar;
    EXPECT_CALL(registrar, UnregisterBossKey());
    EXPECT_CALL(registrar, RegisterBossKey(3u, 0x1141u)).WillOnce(Return(false));
    EXPECT_FALSE(RegisterStoredBossKey({{"bossKey", std::int32_t{3 << 16 | 0x1141}}}, registrar));
    EXPECT_FALSE(RegisterStoredBossKey({}, registrar));
}

TEST_F(SettingsChangeTest, InitSetReadsTheFileIntoTheLiveTable) {
    const auto file = root_ / "data" / "Lumoba" / "settings.xml";
    {
        CSettingPropertyTreeMgr store(file);
        PutSetting("bPopConfirm", true, store.Table());
    }
    SettingsTable live{{"stale", std::string("x")}};
    const std::string reply = ReadSettingsForPage(file, live);
    EXPECT_NE(reply.find(R"("popConfirm":true)"), std::string::npos);
    EXPECT_EQ(live.count("stale"), 0u);
    EXPECT_EQ(live.count("bossKey"), 1u);
}

}  // namespace
}  // namespace Lumoba::Utils
