/*
 * Checks the settings store end to end against a throwaway XDG data folder. A
 * CSettingPropertyTreeMgr loads settings.xml into a SettingsTable when it is built, and these
 * tests show it writes the table back when destroyed or when Save is called. PutSetting and the
 * GetSetting* functions edit and read any table. Most tests either write a file by hand and read
 * it through LoadTable, or fill a store inside a block so that its destructor saves, then compare
 * the bytes or reload. Damaged files, failed writes, file modes, competing stores,
 * FlushSettings/CloseSettingsStore and which getter accepts which stored kind are each covered.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <random>

#include "stores/setting_property_tree_mgr.h"
#include "stores/settings_flush.h"
#include "stores/settings_table.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Utils {
namespace {

class SettingsStoreTest : public Testing::TempXdgFolder {
  protected:
    // The settings file sits under the fixture's XDG data home, in a Lumoba folder;
    // UsesTheDataFolder checks that the store's own path resolves to this same place.
    std::filesystem::path Settings() const { return root_ / "data" / "Lumoba" / "settings.xml"; }

    // Opens a fresh store on the settings file and returns its table by value, so the result stays
    // usable after the store is destroyed at the end of this call.
    SettingsTable LoadTable() {
        CSettingPropertyTreeMgr store(Settings());
        return store.Table();
    }

    // Reads an integer setting and records a test failure naming the key when it is missing. A
    // missing key returns the sentinel -1, which no expected value in these tests uses.
    static int Int(const SettingsTable& t, const char* key) {
        int v = -1;
        EXPECT_TRUE(GetSettingInt(key, v, t)) << key;
        return v;
    }
};

TEST_F(SettingsStoreTest, UsesTheDataFolder) { EXPECT_EQ(SettingsFilePath(), Settings()); }

// A missing file is not an error: the store starts with an empty table, and its destructor at the
// end of the inner block is what creates the file.
TEST_F(SettingsStoreTest, MissingFileGivesEmptyTableAndFirstSaveCreatesIt) {
    {
        CSettingPropertyTreeMgr store(Settings());
        EXPECT_TRUE(store.Table().empty());
        PutSetting("bPopConfirm", true, store.Table());
    }
    ASSERT_TRUE(std::filesystem::exists(Settings()));
    bool v = false;
    EXPECT_TRUE(GetSettingBool("bPopConfirm", v, LoadTable()));
    EXPECT_TRUE(v);
}

// A file holding only bossKey still loads as a full table, with every other known integer key and
// every boolean key filled with its default.
TEST_F(SettingsStoreTest, OnlyBossKeyYieldsAllIntegersAndSwitches) {
    WriteFile(Settings(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<user><settings><int><bossKey>131137</bossKey></int></settings></user>\n");
    SettingsTable t = LoadTable();
    EXPECT_EQ(t.size(), 10u);
    EXPECT_EQ(Int(t, "bossKey"), 131137);
    // Each integer key apart from bossKey must be present and read 0.
    for (const char* key : {"catchScreenKey", "recordVideoKey", "splitScreenKey", "addFovoritesKey",
                            "diplayFovoritesKey"}) {
        EXPECT_EQ(Int(t, key), 0) << key;
    }
    // v starts true, so reading false proves the getter found the key and wrote its default.
    for (auto key : kBooleanSettingKeys) {
        bool v = true;
        EXPECT_TRUE(GetSettingBool(key, v, t)) << key;
        EXPECT_FALSE(v) << key;
    }
}

TEST_F(SettingsStoreTest, ReadsStringsIntegersAndSwitches) {
    // The file has no XML declaration, uses the &amp; entity and contains an XML comment, and each
    // integer or boolean shows a different parsing case.
    WriteFile(Settings(),
              "<user><settings><strings><webCache>/tmp/a &amp; b</webCache>"
              "<!-- note --><speedCache>/x</speedCache></strings>"
              "<int><splitScreenKey> 524353 </splitScreenKey><recordVideoKey>abc</recordVideoKey>"
              "<catchScreenKey>99999999999</catchScreenKey></int>"
              "<bool><bAutoStart>true</bAutoStart><bPopConfirm>1</bPopConfirm>"
              "<bDoubleCloseTab>maybe</bDoubleCloseTab></bool></settings></user>");
    SettingsTable t = LoadTable();
    std::string s;
    EXPECT_TRUE(GetSettingString("webCache", s, t));
    EXPECT_EQ(s, "/tmp/a & b");
    EXPECT_TRUE(GetSettingString("speedCache", s, t));
    EXPECT_EQ(s, "/x");
    // The XML comment must not become a table entry.
    EXPECT_EQ(t.count("<xmlcomment>"), 0u);
    // The spaces around the number are tolerated.
    EXPECT_EQ(Int(t, "splitScreenKey"), 524353);
    EXPECT_EQ(Int(t, "recordVideoKey"), 0);  // unreadable
    // 99999999999 is above the int32 maximum of 2147483647, so it falls back to 0 instead of
    // wrapping.
    EXPECT_EQ(Int(t, "catchScreenKey"), 0);  // out of range
    bool b = false;
    // "true" and "1" both read as true.
    GetSettingBool("bAutoStart", b, t);
    EXPECT_TRUE(b);
    GetSettingBool("bPopConfirm", b, t);
    EXPECT_TRUE(b);
    // b is still true from the previous read, so reading false here shows that "maybe" is stored
    // as false rather than left unread.
    GetSettingBool("bDoubleCloseTab", b, t);
    EXPECT_FALSE(b);
}

// The keys are put in the order int, bool, string, but the file lists the sections as strings,
// int, bool, with a four-space indent per level and a trailing newline.
TEST_F(SettingsStoreTest, WritesTheExactLayout) {
    {
        CSettingPropertyTreeMgr store(Settings());
        PutSetting("bossKey", std::int32_t{131137}, store.Table());
        PutSetting("bAutoStart", false, store.Table());
        PutSetting("webCache", std::string("/c"), store.Table());
    }
    EXPECT_EQ(ReadFile(Settings()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<user>\n"
              "    <settings>\n"
              "        <strings>\n"
              "            <webCache>/c</webCache>\n"
              "        </strings>\n"
              "        <int>\n"
              "            <bossKey>131137</bossKey>\n"
              "        </int>\n"
              "        <bool>\n"
              "            <bAutoStart>false</bAutoStart>\n"
              "        </bool>\n"
              "    </settings>\n"
              "</user>\n");
}

// Sections with no entries are left out entirely, rather than written as empty elements.
TEST_F(SettingsStoreTest, OnlyIntegersWriteNoStringsOrBoolSection) {
    {
        CSettingPropertyTreeMgr store(Settings());
        PutSetting("bossKey", std::int32_t{5}, store.Table());
    }
    const std::string xml = ReadFile(Settings());
    EXPECT_EQ(xml.find("<strings"), std::string::npos);
    EXPECT_EQ(xml.find("<bool"), std::string::npos);
    // Without a strings section the file still loads.
    EXPECT_EQ(Int(LoadTable(), "bossKey"), 5);
}

// Unsigned values have no section of their own. They are stored as their 32-bit pattern in the int
// section and come back as int32.
TEST_F(SettingsStoreTest, UnsignedValueIsWrittenAsIntAndReadBackSigned) {
    {
        CSettingPropertyTreeMgr store(Settings());
        PutSetting("bossKey", std::uint32_t{0x80010041u}, store.Table());
        PutSetting("catchScreenKey", std::uint32_t{7}, store.Table());
    }
    SettingsTable t = LoadTable();
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(t.at("bossKey")));
    // 0x80010041 reads back as a negative int32, and casting it to unsigned restores the original
    // bits.
    EXPECT_EQ(static_cast<std::uint32_t>(Int(t, "bossKey")), 0x80010041u);
    EXPECT_EQ(Int(t, "catchScreenKey"), 7);
}

// A key that is not an element name would make the whole file unreadable.
TEST_F(SettingsStoreTest, UnusableKeysAreNotWrittenAndTheRestSurvives) {
    {
        // Only webCache is a valid element name. The other three keys contain a space, a path dot
        // and markup, and each would break the file or be read back as something else.
        CSettingPropertyTreeMgr store(Settings());
        PutSetting("webCache", std::string("/ok"), store.Table());
        PutSetting("has space", std::string("x"), store.Table());
        PutSetting("a.b", std::string("x"), store.Table());
        PutSetting("<tag>", std::string("x"), store.Table());
    }
    SettingsTable t = LoadTable();
    std::string s;
    EXPECT_TRUE(GetSettingString("webCache", s, t));
    EXPECT_EQ(s, "/ok");
    // Counting "a" as well catches "a.b" being taken as a nested path a/b.
    EXPECT_EQ(t.count("has space") + t.count("a.b") + t.count("a"), 0u);
}

// One corrupted file content to test, with a name used for the generated test name.
struct DamagedFile {
    const char* name;
    std::string content;
};

class DamagedSettingsFileTest : public SettingsStoreTest,
                                public ::testing::WithParamInterface<DamagedFile> {};

// For each damaged content, the store must load without failing, give defaults, and overwrite the
// file with a readable one when it is saved.
TEST_P(DamagedSettingsFileTest, GivesDefaultsAndTheNextSaveRepairsIt) {
    WriteFile(Settings(), GetParam().content);
    {
        CSettingPropertyTreeMgr store(Settings());
        int v = 0;
        // The getter may report the key as absent and leave v at 0, or find the default 0; the
        // check accepts either.
        GetSettingInt("bossKey", v, store.Table());  // absent, or the default 0
        EXPECT_EQ(v, 0);
        PutSetting("bossKey", std::int32_t{3}, store.Table());
    }
    EXPECT_EQ(Int(LoadTable(), "bossKey"), 3);
}

// The fixed seed 3 makes the 4096 bytes the same on every run. Each 32-bit draw is cut to its low
// byte by the char cast.
std::string RandomBytes() {
    std::mt19937 rng(3);
    std::string bytes(4096, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// A well-formed file used both as the source of the cut-off case and as the old content that a
// failed write must preserve.
const std::string kFullFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user><settings><int><bossKey>9</bossKey>"
    "</int><bool><bAutoStart>true</bAutoStart></bool></settings></user>\n";

// The last argument turns each case's name into the test's name, for example
// Cases/DamagedSettingsFileTest.GivesDefaultsAndTheNextSaveRepairsIt/Empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSettingsFileTest,
    ::testing::Values(DamagedFile{"Empty", ""}, DamagedFile{"RandomBytes", RandomBytes()},
                      DamagedFile{"CutInTheMiddle", kFullFile.substr(0, kFullFile.size() / 2)},
                      DamagedFile{"NotXml", "{\"bossKey\": 9}"},
                      DamagedFile{"WrongRoot", "<other><int><bossKey>9</bossKey></int></other>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Even a store that is never edited writes the file when it is destroyed. The file must be
// owner-only (0600), and the Lumoba folder holding it owner-only (0700).
TEST_F(SettingsStoreTest, FileIsPrivate) {
    { CSettingPropertyTreeMgr store(Settings()); }
    struct stat st {};
    ASSERT_EQ(::stat(Settings().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(Settings().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The rename cannot replace a folder: the save fails and what was there stays.
TEST_F(SettingsStoreTest, FailedRenameKeepsTheOldContent) {
    // A non-empty folder now stands at the settings path, so the final rename of the saved file
    // onto it has to fail.
    std::filesystem::create_directories(Settings());
    WriteFile(Settings() / "keep", "old");
    {
        CSettingPropertyTreeMgr store(Settings());
        PutSetting("bossKey", std::int32_t{1}, store.Table());
        EXPECT_FALSE(store.Save());
    }
    EXPECT_EQ(ReadFile(Settings() / "keep"), "old");
    // The only entry left in the parent folder is the blocking folder itself, so the temporary
    // file written before the rename was removed.
    for (const auto& entry : std::filesystem::directory_iterator(Settings().parent_path())) {
        EXPECT_EQ(entry.path().filename(), "settings.xml") << "temporary file left behind";
    }
}

// A write that fails half-way (file size limit; works for root too) keeps the old file.
TEST_F(SettingsStoreTest, FailedWriteKeepsTheOldFile) {
    // The file size limit is dropped to 64 bytes for this process, far below the 1000-byte value
    // written below. SIGXFSZ is ignored so that going over the limit makes the write fail with an
    // error instead of killing the test process.
    WriteFile(Settings(), kFullFile);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = true;
    {
        CSettingPropertyTreeMgr store(Settings());
        PutSetting("webCache", std::string(1000, 'x'), store.Table());
        // The store's destructor saves again while the limit is still in force, so the old file
        // must survive both writes.
        saved = store.Save();
    }  // the destructor's save fails the same way
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(Settings()), kFullFile);
}

// Each store writes its whole table with no merge. second is destroyed first and writes 2, then
// first overwrites it with 1.
TEST_F(SettingsStoreTest, TwoStoresOnOneFileLastDestroyedWins) {
    auto first = std::make_unique<CSettingPropertyTreeMgr>(Settings());
    auto second = std::make_unique<CSettingPropertyTreeMgr>(Settings());
    PutSetting("bossKey", std::int32_t{1}, first->Table());
    PutSetting("bossKey", std::int32_t{2}, second->Table());
    second.reset();
    first.reset();
    EXPECT_EQ(Int(LoadTable(), "bossKey"), 1);
}

// FlushSettings writes a separate live table through the store and keeps the store open, and the
// store's own table then matches the live one. CloseSettingsStore writes once more and sets the
// store pointer to null.
TEST_F(SettingsStoreTest, FlushWritesTheLiveTableAndKeepsAStore) {
    auto store = std::make_unique<CSettingPropertyTreeMgr>(Settings());
    SettingsTable live = store->Table();
    PutSetting("bPopConfirm", true, live);
    EXPECT_TRUE(FlushSettings(store, live));
    ASSERT_NE(store, nullptr);
    bool v = false;
    EXPECT_TRUE(GetSettingBool("bPopConfirm", v, store->Table()));
    EXPECT_TRUE(v);
    EXPECT_NE(ReadFile(Settings()).find("<bPopConfirm>true</bPopConfirm>"), std::string::npos);

    PutSetting("bossKey", std::int32_t{77}, live);
    CloseSettingsStore(store, live);
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(Int(LoadTable(), "bossKey"), 77);
}

struct GetterCase {
    const char* name;
    SettingValue stored;
    bool asBool, asInt, asString;
};

class SettingGetterTest : public ::testing::TestWithParam<GetterCase> {};

// A getter reports a key of another kind as absent and leaves its out-value alone.
TEST_F(SettingsStoreTest, FlushReportsAWriteThatFailed) {
    SettingsTable live;
    PutSetting("bPopConfirm", true, live);
    struct Case {
        const char* what;
        bool withStore;
        bool fileBlocked;  // a folder stands where the file belongs
        bool written;
    };
    const Case cases[] = {
        {"a store whose file can be written", true, false, true},
        {"a store whose file cannot replace a folder", true, true, false},
        {"no store", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no file and no folder at the settings path.
        std::filesystem::remove_all(Settings());
        auto store = c.withStore ? std::make_unique<CSettingPropertyTreeMgr>(Settings()) : nullptr;
        // The occupied subfolder keeps Settings() a non-empty folder, so the save's rename cannot
        // replace it.
        if (c.fileBlocked) std::filesystem::create_directories(Settings() / "occupied");
        EXPECT_EQ(FlushSettings(store, live), c.written);
        EXPECT_EQ(store != nullptr, c.withStore);
        if (c.written) {
            EXPECT_NE(ReadFile(Settings()).find("<bPopConfirm>true</bPopConfirm>"),
                      std::string::npos);
        }
        // The path is cleared before the store is destroyed, so that destruction writes to a free
        // path, or fails harmlessly in the blocked case.
        std::filesystem::remove_all(Settings());
        store.reset();  // (writes again where it can)
    }
    std::filesystem::remove_all(Settings());
}

// Each stored kind is read with all three getters. A getter that does not match the kind must
// return false and leave its out-value at its starting value.
TEST_P(SettingGetterTest, MatchesOnlyItsKind) {
    SettingsTable t{{"k", GetParam().stored}};
    bool b = false;
    int i = -5;
    std::string s = "unchanged";
    EXPECT_EQ(GetSettingBool("k", b, t), GetParam().asBool);
    EXPECT_EQ(GetSettingInt("k", i, t), GetParam().asInt);
    EXPECT_EQ(GetSettingString("k", s, t), GetParam().asString);
    if (!GetParam().asInt) {
        EXPECT_EQ(i, -5);
    }
    if (!GetParam().asString) {
        EXPECT_EQ(s, "unchanged");
    }
    EXPECT_FALSE(GetSettingInt("missing", i, t));
}

// Unsigned values are accepted by the integer getter just as signed ones are, while bool and
// string values are accepted only by their own getter.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SettingGetterTest,
    ::testing::Values(GetterCase{"Bool", true, true, false, false},
                      GetterCase{"Signed", std::int32_t{-3}, false, true, false},
                      GetterCase{"Unsigned", std::uint32_t{3}, false, true, false},
                      GetterCase{"String", std::string("x"), false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumoba::Utils
