#pragma once
// The browser role of LumobaBox: a GTK process whose web core windows show the
// pages of one tab (and the windows those pages open) inside the main frame.
namespace Lumoba::Web {

// Registers the browser role's runner with Core_Instance.
void RegisterBrowserRole();

}  // namespace Lumoba::Web
