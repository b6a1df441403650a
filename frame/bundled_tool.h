#pragma once
// The helper programs kept in the bin/ folder beside the executable (the
// screenshot tool, the chat sender), started without arguments.
#include <filesystem>
#include <string_view>

namespace Lumoba::Frame {

// Starts programFolder/bin/`name` with no arguments and no inherited descriptors.
// The child is not waited on (it is reaped without blocking anyone); false when it
// could not be started. Callers do not report a failed start.
bool StartBundledTool(const std::filesystem::path& programFolder, std::string_view name);

}  // namespace Lumoba::Frame
