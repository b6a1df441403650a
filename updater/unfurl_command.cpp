/*
 * Builds the four-argument Unfurl command line and parses it back on Unfurl's side. Both functions
 * use the same four prefixes, so they must change together.
 */
#include "updater/unfurl_command.h"

#include <charconv>
#include <map>

namespace Lumoba::Updater {

UnfurlCommand BuildUnfurlCommand(std::string folder, pid_t updaterPid) {
    // Example: "/opt/lumoba" becomes "/opt/lumoba/", giving the tool "/opt/lumoba/Unfurl" and the
    // target "/opt/lumoba". An empty folder becomes "/", and its target stays "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    const std::string target = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    UnfurlCommand command;
    command.tool = folder + std::string(kUnfurlFileName);
    command.arguments = {
        "/file=" + folder + std::string(kPackageFileName),
        "/outPutDir=" + target,
        "/exe=" + folder + std::string(kMainProgramName),
        "/hPid=" + std::to_string(updaterPid),
    };
    const std::string& a = command.arguments[0];
    const std::string& b = command.arguments[1];
    const std::string& c = command.arguments[2];
    const std::string& d = command.arguments[3];
    command.parameters = "\"" + a + "\"  \"" + b + "\"  \"" + c + "\" \"" + d + "\"";
    return command;
}

std::optional<UnfurlRequest> ParseUnfurlArguments(const std::vector<std::string>& args,
                                                  std::string& error) {
    static const char* const kNames[] = {"/file=", "/outPutDir=", "/exe=", "/hPid="};
    std::map<std::string, std::string> values;
    for (const std::string& arg : args) {
        bool known = false;
        // No name is a prefix of another, so an argument matches at most one name; a failed
        // emplace means that name was already given.
        for (const char* name : kNames) {
            const std::string_view prefix(name);
            if (!std::string_view(arg).starts_with(prefix)) continue;
            known = true;
            if (!values.emplace(name, arg.substr(prefix.size())).second) {
                error = "argument given twice: " + std::string(name);
                return std::nullopt;
            }
        }
        if (!known) {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    UnfurlRequest request;
    for (const char* name : kNames) {
        const auto it = values.find(name);
        // An empty value, as in "/exe=", counts as missing.
        if (it == values.end() || it->second.empty()) {
            error = std::string("missing argument: ") + name;
            return std::nullopt;
        }
    }
    request.file = values["/file="];
    request.outputDir = values["/outPutDir="];
    request.exe = values["/exe="];
    // Relative paths are refused, so the result cannot depend on the working directory Unfurl was
    // started in.
    for (const auto* path : {&request.file, &request.outputDir, &request.exe}) {
        if (!path->is_absolute()) {
            error = "not an absolute path: " + path->string();
            return std::nullopt;
        }
    }
    const std::string& pidText = values["/hPid="];
    long long pid = 0;
    const auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    // from_chars must consume the whole text. "12a" stops at 'a' and is refused, as are "0", "-5"
    // and values above 0x3FFFFFFF.
    if (ec != std::errc() || end != pidText.data() + pidText.size() || pid <= 0 ||
        pid > 0x3FFFFFFF) {
        error = "not a process id: " + pidText;
        return std::nullopt;
    }
    request.waitPid = static_cast<pid_t>(pid);
    return request;
}

}  // namespace Lumoba::Updater
