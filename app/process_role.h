#pragma once
// The role a process of the program plays, decided from its command line.
#include <cstdint>

namespace Lumoba::App {

enum ProcessRole : std::int32_t {
    RoleNone = 0,
    RoleMain = 1,      // the main window; one per user
    RoleBrowser = 16,  // one tab's pages, started by the main process
    RolePlugin = 256,
};

}  // namespace Lumoba::App
