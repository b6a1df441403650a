// Folders the program makes for its data are for the user alone (0700), including
// ones that already exist with wider rights.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"

namespace fs = std::filesystem;
using namespace Lumoba::Platform;

namespace {

// A case names the folder to ask for and, when existingMode is not -1, the mode that folder is
// given before the call.
struct FolderCase {
    const char* name;
    const char* relative;  // the folder asked for, below the test folder
    int existingMode;      // -1: missing before the call
};

// Each case gets its own fresh mkdtemp folder, which TearDown removes.
class OwnerOnlyDirectoryTest : public ::testing::TestWithParam<FolderCase> {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lumoba_private_dir_XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside tmpl's own buffer, so tmpl then names the folder it
        // made.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static unsigned Mode(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits, so the 0700 checks compare exactly.
        return st.st_mode & 07777;
    }

    fs::path dir_;
};

TEST_P(OwnerOnlyDirectoryTest, EndsOwnerOnly) {
    const fs::path target = dir_ / GetParam().relative;
    if (GetParam().existingMode >= 0) {
        fs::create_directories(target);
        // chmod is applied after the folder is made, so the starting mode does not depend on the
        // umask.
        ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(GetParam().existingMode)), 0);
    }
    ASSERT_TRUE(EnsureOwnerOnlyDirectory(target));
    EXPECT_EQ(Mode(target), 0700u);
    // Missing parents made on the way are private too.
    for (fs::path p = target.parent_path(); p != dir_; p = p.parent_path()) {
        EXPECT_EQ(Mode(p), 0700u) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnerOnlyDirectoryTest,
                         ::testing::Values(FolderCase{"Missing", "web", -1},
                                           FolderCase{"MissingParents", "a/b/web-cache", -1},
                                           FolderCase{"ExistingOpen", "web", 0755},
                                           FolderCase{"ExistingGroupWritable", "web", 0770},
                                           FolderCase{"ExistingPrivate", "web", 0700}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OwnerOnlyDirectoryFailureTest, AFileInTheWayIsAFailure) {
    std::string tmpl = (fs::temp_directory_path() / "lumoba_private_dir_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    // A regular file holds the path, and the call must report failure rather than replace it or
    // treat it as a folder.
    ASSERT_TRUE(WriteFileAtomically(dir / "web", "not a folder"));
    EXPECT_FALSE(EnsureOwnerOnlyDirectory(dir / "web"));
    fs::remove_all(dir);
}

}  // namespace
