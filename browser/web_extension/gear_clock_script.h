#pragma once
// The script that runs a document's clocks at the gear's rate. It is evaluated
// in the document's own script world before any script of the page runs (or in
// a running page when the first rate arrives), and defines the hidden function
// window.__lumobaGear(rate) through which later rates reach the document.
#include <string>

namespace Lumoba::Web::Gear {

// Installs the clocks at `rate`, or only sets the rate where they are installed.
std::string ClockScript(double rate);

}  // namespace Lumoba::Web::Gear
