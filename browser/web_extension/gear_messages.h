#pragma once
// The user messages between the speed-gear library (in a tab process) and the
// gear module in the web processes of that tab process's web context.
namespace Lumoba::Web::Gear {

// To every web process: the new rate, a double ("d"); 1.0 is real time.
inline constexpr char kRateMessage[] = "lumoba-gear-rate";
// From a web process as it starts: the answer is a kRateMessage with the rate
// now in force. Unanswered when the gear is not hooked.
inline constexpr char kQueryMessage[] = "lumoba-gear-query";

}  // namespace Lumoba::Web::Gear
