#pragma once
// Runs an action from the main loop once the current event is handled, but only
// while its owner is alive. Handlers of a click that open dialogs or rebuild a list
// defer that work, so a list is never rebuilt under the element that sent the click.
#include <functional>
#include <memory>

namespace Lumoba::UI {

// Runs `action` on the main loop's next idle turn when `*alive` is then still true
// (the owner sets it false, or drops it, in its destructor). `callback` names the
// caller in the log when the action throws.
void DeferWhileAlive(const char* callback, std::weak_ptr<bool> alive, std::function<void()> action);

}  // namespace Lumoba::UI
