/*
 * An option that answers SetCursor with nullptr, keeping the arrow, and passes every other event
 * to Option.
 */
#include "ui/special_option_ui.h"

#include "ui/attribute_value.h"

namespace Lumoba::UI {

void* CSpecialOptionUI::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "SpecialOption")) return this;
    return Option::GetInterface(name);
}

void CSpecialOptionUI::DoEvent(UIEvent& event) {
    if (event.type == UIEventType::SetCursor) {
        event.cursor = nullptr;  // the arrow, as over a label
        return;
    }
    Option::DoEvent(event);
}

}  // namespace Lumoba::UI
