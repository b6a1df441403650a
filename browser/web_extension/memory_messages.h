#pragma once
// The user message from a tab process to the memory module in the web processes
// of its web context.
namespace Lumoba::Web::Memory {

// To every web process, no parameters: collect the script heap's garbage and
// return the allocator's free pages to the system.
inline constexpr char kReleaseMessage[] = "lumoba-release-memory";

}  // namespace Lumoba::Web::Memory
