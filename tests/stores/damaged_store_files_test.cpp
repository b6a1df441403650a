// Store files the program cannot use: each is refused before the recursive XML
// reader sees it, kept aside unchanged, and the store starts from its defaults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>

#include "stores/markup_scan.h"
#include "stores/property_tree_file.h"
#include "stores/setting_property_tree_mgr.h"
#include "stores/settings_table.h"
#include "stores/users_property_tree_mgr.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Utils {
namespace {

namespace fs = std::filesystem;

std::string Nested(std::size_t depth) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user>";
    for (std::size_t i = 0; i < depth; ++i) xml += "<a>";
    for (std::size_t i = 0; i < depth; ++i) xml += "</a>";
    return xml + "</user>\n";
}

std::string Garbage() {
    std::mt19937 rng(7);
    std::string bytes(8192, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

const std::string kGoodSettings =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user><settings><int><bossKey>9</bossKey>"
    "</int></settings></user>\n";

// ---- the scan that runs before parsing ----

struct ScanCase {
    const char* name;
    std::string text;
    std::size_t depth;
    bool hasContent;
};

class MarkupScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(MarkupScanTest, CountsNestingAndContent) {
    const MarkupScan scan = ScanMarkup(GetParam().text, 1000);
    EXPECT_EQ(scan.maxDepth, GetParam().depth);
    EXPECT_EQ(scan.hasContent, GetParam().hasContent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupScanTest,
    ::testing::Values(ScanCase{"Empty", "", 0, false},
                      ScanCase{"DeclarationOnly", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0,
                               false},
                      ScanCase{"CommentOnly", "  <!-- <a><b> -->\n", 0, false},
                      ScanCase{"Flat", "<user><a>1</a><b/></user>", 2, true},
                      ScanCase{"SelfClosingDoesNotStayOpen", "<a/><a/><a/>", 1, true},
                      // "/>" inside a quoted value does not close the element.
                      ScanCase{"QuotedSlashGreater", "<a x=\"/>\"><b y='/>'><c/></b></a>", 3, true},
                      ScanCase{"CdataHidesTags", "<a><![CDATA[<b><c><d>]]></a>", 1, true},
                      ScanCase{"TextWithoutTags", "just text", 0, true},
                      ScanCase{"UnclosedDeep", "<a><b><c><d>", 4, true},
                      ScanCase{"Deep", Nested(500), 501, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkupScanStopTest, StopsSoonAfterTheLimit) {
    const MarkupScan scan = ScanMarkup(Nested(100000));
    EXPECT_GT(scan.maxDepth, kMaxStoreNesting);
    EXPECT_LE(scan.maxDepth, kMaxStoreNesting + 1);
}

// ---- both XML stores, the same table of bad files ----

struct StoreKind {
    const char* name;
    const char* fileName;
    // Opens the store on the path, checks it holds only defaults, gives it one
    // value and destroys it (which saves).
    std::function<void(const fs::path&)> openEditAndClose;
    // True when the file holds the value written above.
    std::function<bool(const fs::path&)> holdsTheValue;
};

const StoreKind kSettingsStore{
    "Settings", "settings.xml",
    [](const fs::path& path) {
        CSettingPropertyTreeMgr store(path);
        int boss = -1;
        EXPECT_TRUE(!GetSettingInt("bossKey", boss, store.Table()) || boss == 0);
        PutSetting("bossKey", std::int32_t{42}, store.Table());
    },
    [](const fs::path& path) {
        CSettingPropertyTreeMgr store(path);
        int boss = 0;
        return GetSettingInt("bossKey", boss, store.Table()) && boss == 42;
    }};

const StoreKind kUsersStore{"Users", "users.xml",
                            [](const fs::path& path) {
                                CUsersPropertyTreeMgr store(path);
                                EXPECT_TRUE(store.Table().empty());
                                EXPECT_TRUE(store.lastLoginUserName.empty());
                                store.Table()["carol"] = std::string("pw");
                            },
                            [](const fs::path& path) {
                                CUsersPropertyTreeMgr store(path);
                                return store.Table().count("carol") == 1;
                            }};

struct BadFile {
    const char* name;
    std::string content;
    bool keptAside;  // false: the file holds nothing worth keeping
};

const BadFile kBadFiles[] = {
    {"Nested100000", Nested(100000), true},
    {"NestedJustOverTheLimit", Nested(kMaxStoreNesting), true},
    {"Oversize", "<user>" + std::string(kMaxStoreFileBytes, ' ') + "</user>", true},
    {"Truncated", kGoodSettings.substr(0, kGoodSettings.size() / 2), true},
    {"BinaryGarbage", Garbage(), true},
    {"OtherRoot", "<other><settings/></other>", true},
    {"Empty", "", false},
    {"DeclarationOnly", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", false},
};

class DamagedStoreFileTest : public Testing::TempXdgFolder,
                             public ::testing::WithParamInterface<std::tuple<StoreKind, BadFile>> {
  protected:
    fs::path Folder() const { return root_ / "data" / "Lumoba"; }
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
};

TEST_P(DamagedStoreFileTest, IsKeptAsideAndTheStoreStartsFromDefaults) {
    const auto& [store, bad] = GetParam();
    const fs::path file = Folder() / store.fileName;
    WriteFile(file, bad.content);

    store.openEditAndClose(file);

    const auto aside = AsideFiles();
    if (bad.keptAside) {
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(
            aside[0].filename().string().starts_with(std::string(store.fileName) + ".damaged-"));
        EXPECT_TRUE(ReadFile(aside[0]) == bad.content) << "the kept file was changed";
        struct stat st {};
        ASSERT_EQ(::stat(aside[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
        EXPECT_TRUE(aside.empty());
    }
    // The new file is whole and the next start is clean: nothing more is kept aside.
    EXPECT_TRUE(store.holdsTheValue(file));
    EXPECT_EQ(AsideFiles().size(), aside.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreFileTest,
                         ::testing::Combine(::testing::Values(kSettingsStore, kUsersStore),
                                            ::testing::ValuesIn(kBadFiles)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---- a fresh profile ----

class FreshStoreFileTest : public Testing::TempXdgFolder {};

// A comment around the root is no damage: the file is read, not kept aside.
TEST_F(FreshStoreFileTest, CommentsAroundTheRootAreFine) {
    const fs::path settings = root_ / "data" / "Lumoba" / "settings.xml";
    WriteFile(settings,
              "<?xml version=\"1.0\"?>\n<!-- mine -->\n<user><settings><int><bossKey>7"
              "</bossKey></int></settings></user>\n<!-- end -->\n");
    CSettingPropertyTreeMgr store(settings);
    int boss = 0;
    EXPECT_TRUE(GetSettingInt("bossKey", boss, store.Table()));
    EXPECT_EQ(boss, 7);
    for (const auto& entry : fs::directory_iterator(settings.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "settings.xml");
    }
}

TEST_F(FreshStoreFileTest, EmptyStoresWriteTheirRootElement) {
    const fs::path settings = root_ / "data" / "Lumoba" / "settings.xml";
    const fs::path users = root_ / "data" / "Lumoba" / "users.xml";
    { CSettingPropertyTreeMgr store(settings); }
    { CUsersPropertyTreeMgr store(users); }

    const StoreFileRead settingsRead = ReadStoreFile(settings);
    ASSERT_EQ(settingsRead.state, StoreFileState::Read) << ReadFile(settings);
    for (auto key : kIntegerSettingKeys) {
        EXPECT_EQ(settingsRead.tree.get<std::string>("user.settings.int." + std::string(key)), "0");
    }
    for (auto key : kBooleanSettingKeys) {
        EXPECT_EQ(settingsRead.tree.get<std::string>("user.settings.bool." + std::string(key)),
                  "false");
    }
    const StoreFileRead usersRead = ReadStoreFile(users);
    ASSERT_EQ(usersRead.state, StoreFileState::Read) << ReadFile(users);
    EXPECT_TRUE(usersRead.tree.get_child_optional("user"));

    // Loading the default file gives the same table a missing file would after a save.
    CSettingPropertyTreeMgr again(settings);
    EXPECT_EQ(again.Table().size(), kIntegerSettingKeys.size() + kBooleanSettingKeys.size());
}

}  // namespace
}  // namespace Lumoba::Utils
