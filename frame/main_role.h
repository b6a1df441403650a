#pragma once
// The main role of LumobaBox: the one main window of the user's session.
namespace Lumoba::Frame {

// Registers the main role's runner with Core_Instance.
void RegisterMainRole();

}  // namespace Lumoba::Frame
