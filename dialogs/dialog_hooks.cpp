#include "dialogs/dialog_hooks.h"

namespace Lumoba::Dialog {

DialogHooks& Hooks() {
    static DialogHooks hooks;
    return hooks;
}

GtkWindow* MainFrameWindow() { return Hooks().mainFrame ? Hooks().mainFrame() : nullptr; }

}  // namespace Lumoba::Dialog
