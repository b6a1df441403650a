// Reading and unpacking a package: unsafe entries refuse the whole archive and
// nothing is unpacked; permission bits are kept; staging leaves nothing behind.
#include "updater/package_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/updater/updater_test_support.h"
#include "updater/package_unpack.h"

namespace Lumoba::Updater {
namespace {

namespace fs = std::filesystem;
using Testing::MakeZip;
using Testing::ReadBytes;
using Testing::ScratchFolder;
using Testing::WriteBytes;

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(PackageArchive, EntryNamesThatLeaveTheFolderAreUnsafe) {
    for (const char* bad : {"../evil", "/etc/evil", "a/../../evil", "a/b/../../../evil", "..",
                            "a\\..\\evil", "C:/evil", "", "./", "a/.."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SafeEntryPath(bad));
    }
    EXPECT_EQ(SafeEntryPath("a/b/c.txt"), fs::path("a/b/c.txt"));
    EXPECT_EQ(SafeEntryPath("./a//b/"), fs::path("a/b"));
    EXPECT_EQ(SafeEntryPath("a..b/..c"), fs::path("a..b/..c"));
}

TEST(PackageArchive, UnsafeArchivesAreRefusedAndNothingIsUnpacked) {
    ScratchFolder dir;
    const fs::path target = dir / "app";
    WriteBytes(target / "LumobaBox", "old program");
    WriteBytes(dir / "outside" / "keep", "outside");
    fs::create_directory_symlink(dir / "outside", target / "linked");
    struct Case {
        const char* why;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"climbs out", {"--entry", "LumobaBox=new", "--entry", "../escaped=x"}},
        {"climbs out later", {"--entry", "LumobaBox=new", "--entry", "skin/../../escaped=x"}},
        {"absolute", {"--entry", "LumobaBox=new", "--entry", (dir / "escaped").string() + "=x"}},
        {"symbolic link", {"--entry", "LumobaBox=new", "--link", "evil=/etc/passwd"}},
        {"through a link of the target", {"--entry", "LumobaBox=new", "--entry", "linked/keep=x"}},
        {"file over a folder", {"--entry", "LumobaBox/x=new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path zip = dir / "p.zip";
        ASSERT_TRUE(MakeZip(zip, c.args));
        std::string error;
        EXPECT_FALSE(ReadPackageArchive(zip, target, error));
        EXPECT_FALSE(UnpackPackage(zip, target, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ReadBytes(target / "LumobaBox"), "old program");
        EXPECT_EQ(ReadBytes(dir / "outside" / "keep"), "outside");
        EXPECT_FALSE(fs::exists(dir / "escaped"));
        EXPECT_FALSE(fs::exists(target / "evil"));
    }
}

TEST(PackageArchive, FilesThatAreNoZipAreRefused) {
    ScratchFolder dir;
    WriteBytes(dir / "app" / "LumobaBox", "old");
    const std::pair<const char*, std::string> cases[] = {{"text", "this is not an archive"},
                                                         {"empty", ""},
                                                         {"html", "<html><body>404</body></html>"}};
    for (const auto& [why, bytes] : cases) {
        SCOPED_TRACE(why);
        WriteBytes(dir / "p.zip", bytes);
        std::string error;
        EXPECT_FALSE(UnpackPackage(dir / "p.zip", dir / "app", error));
        EXPECT_EQ(ReadBytes(dir / "app" / "LumobaBox"), "old");
    }
    // A real archive cut short.
    WriteBytes(dir / "src" / "big", Testing::PatternBytes(200000, 3));
    ASSERT_TRUE(MakeZip(dir / "whole.zip", {"--dir", (dir / "src").string()}));
    const std::string whole = ReadBytes(dir / "whole.zip");
    WriteBytes(dir / "cut.zip", whole.substr(0, whole.size() / 2));
    std::string error;
    EXPECT_FALSE(UnpackPackage(dir / "cut.zip", dir / "app", error));
    EXPECT_FALSE(fs::exists(dir / "app" / "big"));
}

TEST(PackageArchive, UnpacksOverTheFolderKeepingExecutableBits) {
    ScratchFolder dir;
    const fs::path src = dir / "src";
    WriteBytes(src / "LumobaBox", "new program");
    fs::permissions(src / "LumobaBox", fs::perms(0755));
    WriteBytes(src / "skin" / "a.xml", "<a/>");
    fs::permissions(src / "skin" / "a.xml", fs::perms(0644));
    WriteBytes(src / "bin" / "Tool", "tool");
    fs::permissions(src / "bin" / "Tool", fs::perms(0750));
    ASSERT_TRUE(MakeZip(dir / "p.zip", {"--dir", src.string()}));

    const fs::path target = dir / "app";
    WriteBytes(target / "LumobaBox", "old program");
    WriteBytes(target / "own.dat", "stays");
    // A staging folder of an interrupted earlier run.
    WriteBytes(target / (std::string(kStagingPrefix) + "999") / "0", "half");

    std::string error;
    ASSERT_TRUE(UnpackPackage(dir / "p.zip", target, error)) << error;
    EXPECT_EQ(ReadBytes(target / "LumobaBox"), "new program");
    EXPECT_EQ(ModeOf(target / "LumobaBox"), 0755u);
    EXPECT_EQ(ReadBytes(target / "skin" / "a.xml"), "<a/>");
    EXPECT_EQ(ModeOf(target / "skin" / "a.xml"), 0644u);
    EXPECT_EQ(ModeOf(target / "bin" / "Tool"), 0750u);
    EXPECT_EQ(ReadBytes(target / "own.dat"), "stays");
    for (const auto& e : fs::directory_iterator(target))
        EXPECT_FALSE(e.path().filename().string().starts_with(kStagingPrefix)) << e.path();
}

}  // namespace
}  // namespace Lumoba::Updater
