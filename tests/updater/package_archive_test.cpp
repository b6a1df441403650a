// Reading and unpacking a package: unsafe, cut, conflicting and oversized archives
// are refused as a whole and nothing is unpacked; the check and the unpacking give
// one verdict; entries with data descriptors unpack; permission bits are kept;
// staging leaves nothing behind.
#include "updater/package_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "tests/updater/updater_test_support.h"
#include "updater/package_unpack.h"

namespace Lumoba::Updater {
namespace {

namespace fs = std::filesystem;
using Testing::MakeZip;
using Testing::ReadBytes;
using Testing::ScratchFolder;
using Testing::WriteBytes;

// Every file below `root` with its bytes.
std::map<std::string, std::string> Listing(const fs::path& root) {
    // Keys are paths relative to root and values are the file bytes or "<folder>", so comparing
    // two listings catches added, removed or changed files and folders alike.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[fs::relative(e.path(), root).string()] =
            e.is_regular_file() ? ReadBytes(e.path()) : std::string("<folder>");
    return files;
}

mode_t ModeOf(const fs::path& p) {
    // Zero-initialised so that a failed lstat yields mode 0; lstat reports a link itself rather
    // than its target.
    struct stat st {};
    ::lstat(p.c_str(), &st);
    // Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits.
    return st.st_mode & 07777;
}

TEST(PackageArchive, EntryNamesThatLeaveTheFolderAreUnsafe) {
    // Parent steps (also with backslashes or deep inside), absolute and drive-letter paths, and
    // names that reduce to nothing such as "./" and "a/.." are all refused.
    for (const char* bad : {"../evil", "/etc/evil", "a/../../evil", "a/b/../../../evil", "..",
                            "a\\..\\evil", "C:/evil", "", "./", "a/.."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SafeEntryPath(bad));
    }
    EXPECT_EQ(SafeEntryPath("a/b/c.txt"), fs::path("a/b/c.txt"));
    // A leading "./" and doubled and trailing slashes are dropped, giving "a/b".
    EXPECT_EQ(SafeEntryPath("./a//b/"), fs::path("a/b"));
    // Dots inside a name are not parent steps.
    EXPECT_EQ(SafeEntryPath("a..b/..c"), fs::path("a..b/..c"));
}

TEST(PackageArchive, UnsafeArchivesAreRefusedAndNothingIsUnpacked) {
    ScratchFolder dir;
    const fs::path target = dir / "app";
    WriteBytes(target / "LumobaBox", "old program");
    WriteBytes(dir / "outside" / "keep", "outside");
    // A link inside the target to a folder outside it; writing "linked/keep" would reach
    // dir/outside/keep.
    fs::create_directory_symlink(dir / "outside", target / "linked");
    struct Case {
        const char* why;
        std::vector<std::string> args;
    };
    // Each archive holds a valid LumobaBox entry beside the bad one, so the refusal must cover the
    // whole archive and not just the bad entry.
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
        // The check on its own and the unpacking must both refuse the same archive.
        EXPECT_FALSE(ReadPackageArchive(zip, target, error));
        EXPECT_FALSE(UnpackPackage(zip, target, error));
        EXPECT_FALSE(error.empty());
        // The old program, the file behind the link and every place an escape would reach must be
        // as before.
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
        // Contents that are no archive: plain text, zero bytes and an HTML error page.
        WriteBytes(dir / "p.zip", bytes);
        std::string error;
        EXPECT_FALSE(UnpackPackage(dir / "p.zip", dir / "app", error));
        EXPECT_EQ(ReadBytes(dir / "app" / "LumobaBox"), "old");
    }
    // A real archive cut short.
    WriteBytes(dir / "src" / "big", Testing::PatternBytes(200000, 3));
    ASSERT_TRUE(MakeZip(dir / "whole.zip", {"--dir", (dir / "src").string()}));
    const std::string whole = ReadBytes(dir / "whole.zip");
    // Keeps only the first half of a valid archive; the file it holds must not appear in the
    // target.
    WriteBytes(dir / "cut.zip", whole.substr(0, whole.size() / 2));
    std::string error;
    EXPECT_FALSE(UnpackPackage(dir / "cut.zip", dir / "app", error));
    EXPECT_FALSE(fs::exists(dir / "app" / "big"));
}

TEST(PackageArchive, CutConflictingAndOversizedArchivesAreRefusedBeforeAnythingIsWritten) {
    ScratchFolder dir;
    const fs::path target = dir / "app";
    WriteBytes(target / "LumobaBox", "old program");
    WriteBytes(target / "skin" / "a.xml", "<old/>");
    const auto before = Listing(target);

    // Two whole entries, then the package cut right before its last one: what is
    // left are whole entries without the archive's directory.
    WriteBytes(dir / "two" / "LumobaBox", Testing::PatternBytes(4000, 1));
    WriteBytes(dir / "two" / "skin" / "a.xml", "<new/>");
    ASSERT_TRUE(MakeZip(dir / "two.zip", {"--dir", (dir / "two").string()}));
    const std::string two = ReadBytes(dir / "two.zip");
    // Offset of the last local file header signature, that is, the start of the last entry;
    // cutting there keeps the earlier entries whole but drops the last one and the central
    // directory.
    const std::size_t second = two.rfind("PK\x03\x04");
    ASSERT_NE(second, std::string::npos);
    WriteBytes(dir / "cut.zip", two.substr(0, second));

    struct Case {
        const char* why;
        std::vector<std::string> args;  // empty: cut.zip
    };
    // Every case must be refused by both the check and the unpacking, each with a message, and
    // must leave the target listing unchanged.
    const Case cases[] = {
        {"cut before its last entry", {}},
        {"file then folder of one name",
         {"--entry", "LumobaBox=new", "--entry", "zz=1", "--entry", "zz/a=2"}},
        {"folder then file of one name",
         {"--entry", "LumobaBox=new", "--entry", "zz/a=2", "--entry", "zz=1"}},
        {"folder entry and file of one name", {"--entry", "zz/=", "--entry", "zz=1"}},
        {"a name twice", {"--entry", "LumobaBox=new", "--entry", "LumobaBox=newer"}},
        {"a path twice in two spellings",
         {"--entry", "skin/a.xml=1", "--entry", "./skin//a.xml=2"}},
        {"expands beyond the total bound",
         {"--entry", "LumobaBox=new", "--zeros", "big=" + std::to_string((1ull << 30) + 1)}},
        {"yields more than it declares", {"--entry", "LumobaBox=new", "--understate", "LumobaBox"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // An empty argument list means the prepared cut.zip rather than a freshly built p.zip.
        const fs::path zip = c.args.empty() ? dir / "cut.zip" : dir / "p.zip";
        if (!c.args.empty()) {
            ASSERT_TRUE(MakeZip(zip, c.args));
        }
        std::string checkError, unpackError;
        EXPECT_FALSE(ReadPackageArchive(zip, target, checkError));
        EXPECT_FALSE(UnpackPackage(zip, target, unpackError));
        EXPECT_FALSE(checkError.empty());
        EXPECT_FALSE(unpackError.empty());
        // Prints each refusal reason to the test output; it asserts nothing.
        std::printf("%s: %s\n", c.why, unpackError.c_str());
        // Listing is recursive, so equality also means that no staging folder or partial file was
        // left in the target.
        EXPECT_EQ(Listing(target), before);
    }
}

TEST(PackageArchive, EachBoundRefusesTheArchiveAtOpening) {
    ScratchFolder dir;
    ASSERT_TRUE(MakeZip(dir / "p.zip", {"--entry", "a/b/c=abc", "--entry", "d=12345"}));
    struct Case {
        const char* why;
        PackageLimits limits;
        bool accepted;
    };
    // The archive holds "abc" and "12345", 3 + 5 = 8 bytes, in two entries, and "a/b/c" is three
    // levels deep; each refused case lowers exactly one of these bounds by one.
    const Case cases[] = {
        {"within every bound", {8, 2, 3}, true},
        {"total size", {7, 2, 3}, false},
        {"entry count", {8, 1, 3}, false},
        {"path depth", {8, 2, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string error;
        // The limits are checked when the archive is opened; a null result means it was refused,
        // and the error text is streamed into the failure message.
        EXPECT_EQ(PackageArchive::Open(dir / "p.zip", {}, error, c.limits) != nullptr, c.accepted)
            << error;
    }
}

TEST(PackageArchive, EntriesWithDataDescriptorsUnpack) {
    ScratchFolder dir;
    const fs::path src = dir / "src";
    WriteBytes(src / "LumobaBox", Testing::PatternBytes(300000, 7));
    WriteBytes(src / "skin" / "a.xml", "<new/>");
    ASSERT_TRUE(MakeZip(dir / "p.zip", {"--descriptors", "--dir", src.string()}));
    // Bit 3 of the first local header's flags: sizes follow the data.
    const std::string bytes = ReadBytes(dir / "p.zip");
    // The flags field is at byte 6 of a local header, after the 4-byte signature and the 2-byte
    // version, so this reads the first entry, which starts the file.
    ASSERT_TRUE(static_cast<unsigned char>(bytes.at(6)) & 0x08);

    const fs::path target = dir / "app";
    WriteBytes(target / "LumobaBox", "old program");
    std::string error;
    // The check runs first on its own, then the unpacking; both must accept.
    ASSERT_TRUE(ReadPackageArchive(dir / "p.zip", target, error)) << error;
    ASSERT_TRUE(UnpackPackage(dir / "p.zip", target, error)) << error;
    EXPECT_EQ(ReadBytes(target / "LumobaBox"), Testing::PatternBytes(300000, 7));
    EXPECT_EQ(ReadBytes(target / "skin" / "a.xml"), "<new/>");
}

TEST(PackageArchive, UnpacksOverTheFolderKeepingExecutableBits) {
    ScratchFolder dir;
    const fs::path src = dir / "src";
    WriteBytes(src / "LumobaBox", "new program");
    // Three different modes, 0755, 0644 and 0750, so each must be carried over on its own rather
    // than through one default.
    fs::permissions(src / "LumobaBox", fs::perms(0755));
    WriteBytes(src / "skin" / "a.xml", "<a/>");
    fs::permissions(src / "skin" / "a.xml", fs::perms(0644));
    WriteBytes(src / "bin" / "Tool", "tool");
    fs::permissions(src / "bin" / "Tool", fs::perms(0750));
    ASSERT_TRUE(MakeZip(dir / "p.zip", {"--dir", src.string()}));

    const fs::path target = dir / "app";
    WriteBytes(target / "LumobaBox", "old program");
    // own.dat is not in the package and must survive: unpacking lays the package over the folder
    // instead of replacing it.
    WriteBytes(target / "own.dat", "stays");
    // A staging folder of an interrupted earlier run.
    WriteBytes(target / (std::string(kStagingPrefix) + "999") / "0", "half");

    // The leftover staging folder made above must be gone afterwards too, as the loop at the end
    // checks.
    std::string error;
    ASSERT_TRUE(UnpackPackage(dir / "p.zip", target, error)) << error;
    EXPECT_EQ(ReadBytes(target / "LumobaBox"), "new program");
    EXPECT_EQ(ModeOf(target / "LumobaBox"), 0755u);
    EXPECT_EQ(ReadBytes(target / "skin" / "a.xml"), "<a/>");
    EXPECT_EQ(ModeOf(target / "skin" / "a.xml"), 0644u);
    EXPECT_EQ(ModeOf(target / "bin" / "Tool"), 0750u);
    EXPECT_EQ(ReadBytes(target / "own.dat"), "stays");
    // No entry of the target may start with the staging prefix, whether it came from this run or
    // from the earlier one.
    for (const auto& e : fs::directory_iterator(target))
        EXPECT_FALSE(e.path().filename().string().starts_with(kStagingPrefix)) << e.path();
}

}  // namespace
}  // namespace Lumoba::Updater
