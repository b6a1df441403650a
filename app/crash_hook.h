#pragma once
// The optional crash-reporting library "Mishap.so" next to the executable. Its
// export "EpCatchInit" is called once at start; a missing library or export is
// skipped without a message.
#include <filesystem>

namespace Lumoba::App {

// The export's signature: five integers and a version text. (The text is passed
// as a C string: a C++ string object cannot cross a shared-object boundary safely.)
using EpCatchInitFn = int (*)(int, int, int, int, int, const char*);

// Loads `folder`/Mishap.so and calls EpCatchInit(1, 1, 1, 0, 1, "Version_1.0").
// The library stays loaded for the life of the process. True when the hook was called.
bool InstallCrashHook(const std::filesystem::path& folder);

// The hook's own export "EpCatchSetTab": the tab a process shows from now on,
// for a process that takes a tab over after its start. Nothing without the hook.
using EpCatchSetTabFn = void (*)(int);
void SetCrashReportTab(int tabId);

}  // namespace Lumoba::App
