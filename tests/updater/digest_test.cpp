// The package digest: known MD5 values for empty files, whole 1024-byte blocks and
// odd sizes, and the exact (case-sensitive) comparison.
#include <gtest/gtest.h>

#include "platform/file_digest.h"
#include "tests/updater/updater_test_support.h"

namespace Lumoba::Platform {
namespace {

using Testing::PatternBytes;

struct KnownDigest {
    std::size_t size;
    const char* md5;
};

// Lengths sit on and around multiples of 1024: 1023, 1024 and 1025 straddle one block, 4097 is 4 ×
// 1024 + 1, 65553 is 64 × 1024 + 17, and 197632 is exactly 193 × 1024.
TEST(PackageDigest, FilesOfWholeBlocksAndOddSizesGiveTheirKnownDigest) {
    // Bytes (i * 31 + 7) mod 256; digests from an independent implementation.
    const KnownDigest cases[] = {
        {0, "d41d8cd98f00b204e9800998ecf8427e"},      {1, "89e74e640b8c46257a29de0616794d5d"},
        {1023, "aa217140da10ed9796690dd1ed22a21a"},   {1024, "63b2177a7af739b5cc52ab1d1c714702"},
        {1025, "31d56d8e673d2856b7a4eee144ee8275"},   {2048, "fbb2e3b38a23c7d820533df281b4b6ec"},
        {3072, "87da669e89c4c51f8cfd4e195f725d6b"},   {4097, "90af61113bbfa322fccc11b4c75f4808"},
        {65536, "f19c01fa0371e3c9070b45a85c696c48"},  {65553, "93eb91ec1d91babc66f01d08eb9db1c7"},
        {197632, "35a02a20f42d755c27dfdd5bf7f5717d"},
    };
    Testing::ScratchFolder dir;
    // Each length is checked three ways that must agree: the digest of the written file, the
    // digest of the same bytes in memory, and the match used for packages.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto file = dir / ("f" + std::to_string(c.size));
        Testing::WriteBytes(file, PatternBytes(c.size));
        // FileMd5Hex gives an optional, so a read failure would show as an empty optional rather
        // than as a wrong string.
        EXPECT_EQ(FileMd5Hex(file), std::optional<std::string>(c.md5));
        EXPECT_EQ(Md5Hex(PatternBytes(c.size)), c.md5);
        EXPECT_TRUE(PackageDigestMatches(file, c.md5));
    }
}

TEST(PackageDigest, OnlyTheExactLowerCaseDigestMatches) {
    Testing::ScratchFolder dir;
    const auto file = dir / "p.zip";
    Testing::WriteBytes(file, PatternBytes(1024));
    EXPECT_TRUE(PackageDigestMatches(file, "63b2177a7af739b5cc52ab1d1c714702"));
    // Near misses: upper case, one digit short, a trailing blank, an empty text and another case's
    // digest; none may match.
    for (const char* other :
         {"63B2177A7AF739B5CC52AB1D1C714702", "63b2177a7af739b5cc52ab1d1c71470",
          "63b2177a7af739b5cc52ab1d1c714702 ", "", "d41d8cd98f00b204e9800998ecf8427e"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(PackageDigestMatches(file, other));
    }
}

TEST(PackageDigest, AMissingOrUnreadableFileHasNoDigest) {
    Testing::ScratchFolder dir;
    EXPECT_FALSE(FileMd5Hex(dir / "missing").has_value());
    // A folder exists but has no bytes to hash, so it gets no digest, just as a missing file does.
    EXPECT_FALSE(FileMd5Hex(dir.path()).has_value());  // a folder cannot be read as bytes
    // A file without a digest never matches, whatever digest is asked for.
    EXPECT_FALSE(PackageDigestMatches(dir / "missing", "d41d8cd98f00b204e9800998ecf8427e"));
}

}  // namespace
}  // namespace Lumoba::Platform
