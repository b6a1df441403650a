/*
 * Shows a pointer cursor over the area and runs the press callback on an enabled press; all other
 * events stop here.
 */
#include "ui/login_layout.h"

#include "ui/attribute_value.h"

namespace Lumoba::UI {

void* CLoginLayout::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "LoginIn")) return this;
    return HorizontalLayout::GetInterface(name);
}

void CLoginLayout::DoEvent(UIEvent& event) {
    if (event.type == UIEventType::SetCursor) {
        event.cursor = "pointer";
        return;
    }
    if (event.type == UIEventType::ButtonDown && IsEnabled() && onPress_) onPress_();
}

}  // namespace Lumoba::UI
