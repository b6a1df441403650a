// Unfurl's command line: built by the updater, read by Unfurl.
#include "updater/unfurl_command.h"

#include <gtest/gtest.h>

namespace Lumoba::Updater {
namespace {

TEST(UnfurlCommand, FolderWithBlanksGivesFourQuotedArguments) {
    // The folder is given with a trailing slash and blanks; the tool is that folder joined with
    // "Unfurl".
    const UnfurlCommand c = BuildUnfurlCommand("/home/ann/My Games/Lumoba Box/", 1234);
    EXPECT_EQ(c.tool, "/home/ann/My Games/Lumoba Box/Unfurl");
    // Each argument is quoted because of the blanks; the separators are exactly two blanks after
    // each of the first three and one before the pid.
    EXPECT_EQ(c.parameters,
              "\"/file=/home/ann/My Games/Lumoba Box/test.zip\"  "
              "\"/outPutDir=/home/ann/My Games/Lumoba Box\"  "
              "\"/exe=/home/ann/My Games/Lumoba Box/LumobaBox\" \"/hPid=1234\"");
    const std::vector<std::string> expected = {
        "/file=/home/ann/My Games/Lumoba Box/test.zip", "/outPutDir=/home/ann/My Games/Lumoba Box",
        "/exe=/home/ann/My Games/Lumoba Box/LumobaBox", "/hPid=1234"};
    // arguments holds the same four values without quotes, ready to pass one by one.
    EXPECT_EQ(c.arguments, expected);
    // A folder given without its trailing slash gives the same command.
    EXPECT_EQ(BuildUnfurlCommand("/home/ann/My Games/Lumoba Box", 1234).parameters, c.parameters);
}

TEST(UnfurlCommand, UnfurlReadsWhatTheUpdaterWrites) {
    const UnfurlCommand c = BuildUnfurlCommand("/opt/a b/", 77);
    std::string error;
    // Round trip: the parser takes the built arguments and gives back the paths and the pid
    // unchanged, blanks included.
    const auto r = ParseUnfurlArguments(c.arguments, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->file, "/opt/a b/test.zip");
    EXPECT_EQ(r->outputDir, "/opt/a b");
    EXPECT_EQ(r->exe, "/opt/a b/LumobaBox");
    EXPECT_EQ(r->waitPid, 77);
}

TEST(UnfurlCommand, BadArgumentsAreRefused) {
    const std::vector<std::string> good = {"/file=/a/test.zip", "/outPutDir=/a",
                                           "/exe=/a/LumobaBox", "/hPid=5"};
    struct Case {
        const char* why;
        std::vector<std::string> args;
    };
    // Each case breaks one rule: all four keys exactly once, no others, non-empty absolute paths,
    // and a positive decimal pid that fits.
    const Case cases[] = {
        {"missing pid", {good[0], good[1], good[2]}},
        {"repeated", {good[0], good[0], good[1], good[2], good[3]}},
        {"unknown", {good[0], good[1], good[2], good[3], "/x=1"}},
        {"empty value", {"/file=", good[1], good[2], good[3]}},
        {"relative path", {"/file=test.zip", good[1], good[2], good[3]}},
        {"pid text", {good[0], good[1], good[2], "/hPid=12a"}},
        {"pid zero", {good[0], good[1], good[2], "/hPid=0"}},
        {"pid negative", {good[0], good[1], good[2], "/hPid=-3"}},
        {"pid huge", {good[0], good[1], good[2], "/hPid=99999999999999999999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string error;
        EXPECT_FALSE(ParseUnfurlArguments(c.args, error));
        // Every refusal must give a reason.
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The same four arguments in reverse order are accepted, so their order does not matter.
    EXPECT_TRUE(ParseUnfurlArguments({good[3], good[2], good[1], good[0]}, error)) << error;
}

}  // namespace
}  // namespace Lumoba::Updater
