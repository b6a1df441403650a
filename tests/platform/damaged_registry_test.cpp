// A registry file the program cannot use reads as empty and is kept aside, with
// its content unchanged, by the first change instead of being overwritten.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/registry.h"

namespace fs = std::filesystem;
using namespace Lumoba::Platform;

namespace {

// name becomes the test's name, and content is written as the registry file. keptAside says
// whether the first change must move that file aside.
struct BadRegistry {
    const char* name;
    std::string content;
    bool keptAside;
};

class DamagedRegistryTest : public ::testing::TestWithParam<BadRegistry> {
  protected:
    // mkdtemp fills in the XXXXXX to make a unique folder. Both XDG variables point into it, so
    // RegistryFilePath lands there and TearDown removes everything the test made.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lumoba_registry_damaged_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Aside copies are found by the "registry.ini.damaged-" prefix in the registry file's own
    // folder.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(RegistryFilePath().parent_path())) {
            if (entry.path().filename().string().starts_with("registry.ini.damaged-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

// The order matters. Opening must fail and leave the file as written. Only the first successful
// write may move it aside, as one copy with the same bytes and mode 0600. A second write must add
// no further copy.
TEST_P(DamagedRegistryTest, ReadsAsEmptyAndTheFirstChangeKeepsItAside) {
    ASSERT_TRUE(WriteFileAtomically(RegistryFilePath(), GetParam().content));
    EXPECT_FALSE(RegistryKey::Open(HKEY_CURRENT_USER, "Software\\Lumoba"));
    // Reading never moves or changes the file.
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_TRUE(Read(RegistryFilePath()) == GetParam().content);

    auto key = RegistryKey::Create(HKEY_CURRENT_USER, "Software\\Lumoba");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->WriteDword("IsFirst", 1));
    EXPECT_EQ(key->ReadDword("IsFirst"), 1u);

    const auto aside = AsideFiles();
    if (GetParam().keptAside) {
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(Read(aside[0]) == GetParam().content) << "the kept file was changed";
        struct stat st {};
        ASSERT_EQ(::stat(aside[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
        EXPECT_TRUE(aside.empty());
    }
    // Later changes find a sound file: nothing more is kept aside.
    ASSERT_TRUE(key->WriteString("Version", "2"));
    EXPECT_EQ(AsideFiles().size(), aside.size());
}

// The file starts validly but is padded past 4 << 20 = 4194304 bytes, so it is refused for its
// size alone.
std::string Oversize() {
    std::string text = "[HKEY_CURRENT_USER\\Software\\Lumoba]\nVersion=sz:1\n";
    while (text.size() <= (4u << 20)) text += "# padding padding padding padding padding\n";
    return text;
}

// An empty file reads as empty but is not kept aside. The other three cases are.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRegistryTest,
    ::testing::Values(BadRegistry{"Truncated", "[HKEY_CURRENT_USER\\Softw", true},
                      BadRegistry{"BinaryGarbage", std::string("\xff\xfe\x00\x01\n=\x80", 7), true},
                      BadRegistry{"Oversize", Oversize(), true}, BadRegistry{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
