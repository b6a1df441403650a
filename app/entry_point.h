#pragma once
// The start of LumobaBox in every role: crash hook, command line, role, end.
namespace Lumoba::App {

// Call after the role runners are registered. Always returns 0.
int LumobaBoxMain(int argc, char** argv);

}  // namespace Lumoba::App
