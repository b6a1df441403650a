#pragma once
// The command line of the unpacking tool Unfurl, which lies beside the updater:
//   Unfurl "/file=<F>test.zip"  "/outPutDir=<F without its last slash>"
//          "/exe=<F>LumobaBox" "/hPid=<updater's process id>"
// where F is the updater's folder with a trailing slash. Each argument is one word
// (quoted in the text form), so folders with blanks work.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::Updater {

inline constexpr std::string_view kPackageFileName = "test.zip";
inline constexpr std::string_view kUnfurlFileName = "Unfurl";
inline constexpr std::string_view kMainProgramName = "LumobaBox";
inline constexpr std::string_view kUpdaterProgramName = "LumobaUpdate";

struct UnfurlCommand {
    std::string tool;                    // F + "Unfurl"
    std::string parameters;              // the four quoted arguments as one text
    std::vector<std::string> arguments;  // the same four, unquoted
};

// `folder` is F; a missing trailing slash is added.
UnfurlCommand BuildUnfurlCommand(std::string folder, pid_t updaterPid);

// What Unfurl was asked to do.
struct UnfurlRequest {
    std::filesystem::path file;
    std::filesystem::path outputDir;
    std::filesystem::path exe;
    pid_t waitPid = 0;
};

// Reads Unfurl's arguments (any order, each at most once). Nothing, with `error`
// set, when one is missing, repeated, unknown, empty, not an absolute path, or the
// process id is not a positive number.
std::optional<UnfurlRequest> ParseUnfurlArguments(const std::vector<std::string>& args,
                                                  std::string& error);

}  // namespace Lumoba::Updater

namespace Lumoba::Updater {

// Unfurl writes this line to its standard output once it has taken its arguments
// (when started through the elevation helper: once that helper let it run).
inline constexpr std::string_view kUnfurlReadyLine = "unfurl: ready\n";

}  // namespace Lumoba::Updater
