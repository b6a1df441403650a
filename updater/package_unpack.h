#pragma once
// Unpacks a ZIP package over a folder so that an interruption at any moment (even
// SIGKILL) leaves every file whole: each file is first written completely, with
// its permission bits, into a private staging folder inside the target, and only
// when all of them are there are they renamed into place one by one. A staging
// folder left behind by an interrupted run is removed by the next one.
#include <filesystem>
#include <string>

namespace Lumoba::Updater {

// Name prefix of the staging folders inside the target.
inline constexpr const char* kStagingPrefix = ".unfurl-staging-";

// False with `error` set when the archive is refused or cannot be unpacked; the
// target is then untouched (when the archive was refused or a file could not be
// staged) or holds each file either old or new (when a rename failed).
bool UnpackPackage(const std::filesystem::path& archive, const std::filesystem::path& target,
                   std::string& error);

}  // namespace Lumoba::Updater
