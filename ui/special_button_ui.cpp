/*
 * A button that answers SetCursor with nullptr so the arrow stays, and forwards pointer events to
 * its parent while it is not mouse-enabled, skipping Button's handling.
 */
#include "ui/special_button_ui.h"

#include "ui/attribute_value.h"
#include "ui/container.h"

namespace Lumoba::UI {

void* CSpecialButtonUI::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "SpecialButton")) return this;
    return Button::GetInterface(name);
}

void CSpecialButtonUI::DoEvent(UIEvent& event) {
    if (IsMouseEvent(event.type) && !IsMouseEnabled()) {
        if (GetParent()) static_cast<Control*>(GetParent())->DoEvent(event);
        return;
    }
    if (event.type == UIEventType::SetCursor) {
        event.cursor = nullptr;  // the arrow, as over a label
        return;
    }
    Button::DoEvent(event);
}

}  // namespace Lumoba::UI
