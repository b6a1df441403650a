/*
 * Runs one process from start to end. The crash hook is installed first, then the command line
 * sets the role, a browser process adopts the inherited credentials, and the instance semaphore
 * marks the process before the instance's run().
 */
#include "app/entry_point.h"

#include "app/command_line.h"
#include "app/core_instance.h"
#include "app/crash_hook.h"
#include "app/shared_library.h"
#include "platform/paths.h"

namespace Lumoba::App {

int LumobaBoxMain(int argc, char** argv) {
    Core_Instance* instance = Core_Instance::GetInstance();
    const auto programFolder = Platform::ExecutableFolder();
    // The hook is installed before the instance check, so it is in place even when there is no
    // instance.
    InstallCrashHook(programFolder);
    if (!instance) return 0;

    instance->parse(JoinArguments(argc, argv));
    if (instance->role == RoleBrowser) instance->AdoptInheritedCredentials();
    instance->instanceSemaphore.Create();
    // The speed-gear library is only held here; its use belongs to the gear.
    auto gear = SharedLibrary::Load(programFolder / "bin" / "Tachy.so");

    instance->run();

    Core_Instance::Destroy();
    gear.reset();
    return 0;
}

}  // namespace Lumoba::App
