#pragma once
// Installs a ZIP package over a program folder as one step
// (updater/program_folder_switch.h): the complete new folder is built beside the
// old one, then the two are exchanged at once and the old one removed. Interrupted
// at any moment (even by SIGKILL), the folder holds the whole old or the whole new
// version; what an interrupted run leaves beside it is removed by the next one.
// Unfurl runs the same steps itself, to go back when the new version does not start.
#include <filesystem>
#include <string>

namespace Lumoba::Updater {

// Name prefix of the staging folders that earlier versions of the tool made inside
// the target; removed as leftovers.
inline constexpr const char* kStagingPrefix = ".unfurl-staging-";

// False with `error` set when the archive is refused or cannot be installed; the
// target is then untouched.
bool UnpackPackage(const std::filesystem::path& archive, const std::filesystem::path& target,
                   std::string& error);

}  // namespace Lumoba::Updater
