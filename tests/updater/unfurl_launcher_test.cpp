// Starting Unfurl: directly into a writable folder, through the elevation helper
// otherwise; a refused elevation or a missing tool is a failed start.
#include "updater/unfurl_launcher.h"

#include <gtest/gtest.h>

#include "tests/updater/updater_test_support.h"

namespace Lumoba::Updater {
namespace {

namespace fs = std::filesystem;
using Testing::WriteBytes;

// Writes a shell script and makes it executable, so it can act as the tool or as the helper.
void Script(const fs::path& file, const std::string& body) {
    WriteBytes(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms(0755));
}

TEST(UnfurlLauncher, StartsCountOnlyWhenTheToolReportsItRuns) {
    Testing::ScratchFolder dir;
    const fs::path folder = dir / "app";
    fs::create_directories(folder);
    UnfurlCommand command = BuildUnfurlCommand(folder.string(), 4242);
    // The tool must print this line to count as started; tool-dies exits before printing anything
    // and so is not started.
    const std::string ready = "printf 'unfurl: ready\\n'\n";
    // Records its arguments, one per line.
    Script(dir / "tool-ok", "for a in \"$@\"; do echo \"$a\"; done > '" + (dir / "args").string() +
                                "'\n" + ready + "sleep 1\n");
    Script(dir / "tool-dies", "exit 5\n");
    // This helper replaces itself with the command it is given, so the tool runs with its
    // arguments unchanged.
    Script(dir / "helper-runs", "exec \"$@\"\n");
    // This helper exits at once with 126, which the case below expects back as the code.
    Script(dir / "helper-refuses", "exit 126\n");

    struct Case {
        const char* why;
        fs::path tool;
        bool writable;
        fs::path helper;
        bool started;
        int code;
    };
    // code is the tool's or the helper's exit status, or ENOENT when the tool or the helper is
    // missing.
    const Case cases[] = {
        {"direct", dir / "tool-ok", true, "", true, 0},
        {"tool dies", dir / "tool-dies", true, "", false, 5},
        {"tool missing", dir / "nothing", true, "", false, ENOENT},
        {"elevated", dir / "tool-ok", false, dir / "helper-runs", true, 0},
        {"elevation refused", dir / "tool-ok", false, dir / "helper-refuses", false, 126},
        {"no helper", dir / "tool-ok", false, dir / "no-helper", false, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Removed before each case so that a file from an earlier case cannot pass the check.
        fs::remove(dir / "args");
        command.tool = c.tool.string();
        UnfurlLaunchOptions options;
        options.elevationHelper = c.helper.string();
        options.elevatedTimeout = std::chrono::seconds(10);
        // The launcher must ask about the program folder itself, and the answer alone decides
        // between a direct and an elevated start.
        options.writable = [&](const fs::path& p) {
            EXPECT_EQ(p, folder);
            return c.writable;
        };
        const UnfurlStart start = StartUnfurl(command, folder, options);
        EXPECT_EQ(start.started, c.started);
        // elevated follows the folder check even when the start then fails.
        EXPECT_EQ(start.elevated, !c.writable);
        EXPECT_EQ(start.code, c.code);
        if (c.started) {
            // The tool recorded exactly the four built arguments, one per line, whether it was
            // started directly or through the helper.
            const std::string expected = command.arguments[0] + "\n" + command.arguments[1] + "\n" +
                                         command.arguments[2] + "\n" + command.arguments[3] + "\n";
            EXPECT_EQ(Testing::ReadBytes(dir / "args"), expected);
        }
    }
}

}  // namespace
}  // namespace Lumoba::Updater
