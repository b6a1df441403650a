#include "app/crash_hook.h"

#include "app/shared_library.h"

namespace Lumoba::App {

namespace {
EpCatchSetTabFn g_setTab = nullptr;
}  // namespace

bool InstallCrashHook(const std::filesystem::path& folder) {
    auto library = SharedLibrary::Load(folder / "Mishap.so");
    if (!library) return false;
    auto init = reinterpret_cast<EpCatchInitFn>(library->Symbol("EpCatchInit"));
    auto setTab = reinterpret_cast<EpCatchSetTabFn>(library->Symbol("EpCatchSetTab"));
    // A crash handler must outlive everything it may be asked to report on.
    library->Leak();
    if (!init) return false;
    init(1, 1, 1, 0, 1, "Version_1.0");
    g_setTab = setTab;
    return true;
}

void SetCrashReportTab(int tabId) {
    if (g_setTab) g_setTab(tabId);
}

}  // namespace Lumoba::App
