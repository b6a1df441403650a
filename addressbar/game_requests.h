#pragma once
// Sends the address bar's "app.getName" lookups through the worker threads; the
// reply comes back to the main window's reply dispatcher with `number` as the
// request's sub-id.
#include <cstdint>
#include <string>

namespace Lumoba::AddressBar {

// False when the request was dropped (the workers are not running).
bool SendGameLookup(std::int32_t number, const std::string& letters);

}  // namespace Lumoba::AddressBar
