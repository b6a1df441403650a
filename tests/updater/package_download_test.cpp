// Downloading the package: only a complete 200 reply leaves a file.
#include "updater/package_download.h"

#include <gtest/gtest.h>

#include "tests/updater/updater_test_support.h"

namespace Lumoba::Updater {
namespace {

namespace fs = std::filesystem;
using Reply = Testing::FixedReplyServer::Reply;

TEST(PackageDownload, OnlyACompleteReplyIsKept) {
    const std::string body = Testing::PatternBytes(300000, 9);
    // The cut reply carries 1000 bytes while its third field announces the full 300000.
    Testing::FixedReplyServer server({
        {"/ok.zip", Reply{200, body}},
        {"/cut.zip", Reply{200, body.substr(0, 1000), body.size()}},
        {"/error.zip", Reply{500, "server error"}},
        {"/empty.zip", Reply{200, ""}},
    });
    Testing::ScratchFolder dir;
    struct Case {
        const char* why;
        std::string url;
        bool kept;
    };
    // Only the complete 200 reply counts; a short body, a 404, a 500, an empty 200, an empty
    // address and a refused connection all fail.
    const Case cases[] = {
        {"complete", server.Url("/ok.zip"), true},
        {"truncated", server.Url("/cut.zip"), false},
        {"not found", server.Url("/missing.zip"), false},
        {"server error", server.Url("/error.zip"), false},
        {"empty", server.Url("/empty.zip"), false},
        {"no address", "", false},
        {"service down", "http://127.0.0.1:1/p.zip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case writes its own file, named after the case, so leftovers from one case cannot
        // mask another.
        const fs::path file = dir / (std::string(c.why) + ".zip");
        EXPECT_EQ(DownloadPackage(c.url, file.string(), {}), c.kept);
        // A failed download must leave no file at all at the target path, not even a partial one.
        EXPECT_EQ(fs::exists(file), c.kept);
        if (c.kept) {
            EXPECT_EQ(Testing::ReadBytes(file), body);
        }
    }
}

TEST(PackageDownload, ProgressIsReportedOnlyWithAnAnnouncedLength) {
    const std::string body = Testing::PatternBytes(500000, 1);
    Testing::FixedReplyServer server(
        {{"/len.zip", Reply{200, body}}, {"/chunked.zip", Reply{200, body, 0, true}}});
    Testing::ScratchFolder dir;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    // Collects each progress call as a pair of received and total bytes.
    auto record = [&](std::uint64_t r, std::uint64_t t) { calls.emplace_back(r, t); };
    ASSERT_TRUE(DownloadPackage(server.Url("/len.zip"), (dir / "a.zip").string(), record));
    ASSERT_FALSE(calls.empty());
    // The last call reports all 500000 bytes of 500000.
    EXPECT_EQ(calls.back().first, body.size());
    EXPECT_EQ(calls.back().second, body.size());
    // The received count never goes down from one call to the next.
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].first, calls[i - 1].first);
    calls.clear();
    ASSERT_TRUE(DownloadPackage(server.Url("/chunked.zip"), (dir / "b.zip").string(), record));
    // Without an announced length no progress is reported, yet the whole body is still saved.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Testing::ReadBytes(dir / "b.zip"), body);
}

}  // namespace
}  // namespace Lumoba::Updater
