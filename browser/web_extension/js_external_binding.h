#pragma once
// Puts a bridge object into a frame's script context as window.external.
//
// Every method of the object's table becomes a function of a frozen object; a
// call is checked (argument count, types, size, and `mayCall`) before anything
// is sent. Refusals are script exceptions:
//   - a count the table does not have: Error "<name>: not implemented";
//   - an argument that is not a string, number or boolean: TypeError;
//   - a text longer than kMaxBridgeArgumentBytes: RangeError;
//   - `mayCall` false (the frame has left the service since): Error.
// Numbers and booleans are converted as String() converts them; lone UTF-16
// surrogates become U+FFFD.
#include <jsc/jsc.h>

#include <functional>

#include "browser/web_extension/bridge_object.h"

namespace Lumoba::Web {

// Defines "external" on the context's global object. `object` must outlive the
// context (the process's bridge object lives as long as the process). False when
// the context refused the definition.
bool InstallExternal(JSCContext* context, const BridgeObject& object,
                     std::function<bool()> mayCall);

}  // namespace Lumoba::Web
