#include "app/crash_hook.h"

#include "app/shared_library.h"

namespace Lumoba::App {

bool InstallCrashHook(const std::filesystem::path& folder) {
    auto library = SharedLibrary::Load(folder / "Mishap.so");
    if (!library) return false;
    auto init = reinterpret_cast<EpCatchInitFn>(library->Symbol("EpCatchInit"));
    // A crash handler must outlive everything it may be asked to report on.
    library->Leak();
    if (!init) return false;
    init(1, 1, 1, 0, 1, "Version_1.0");
    return true;
}

}  // namespace Lumoba::App
