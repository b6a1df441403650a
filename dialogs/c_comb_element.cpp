#include "dialogs/c_comb_element.h"

#include "ui/attribute_value.h"
#include "ui/button.h"
#include "ui/label.h"

namespace Lumoba::Dialog {

CCombElement::CCombElement(const std::string& account) : account_(account) {
    SetFixedHeight(40);
    SetInset({5, 2, 5, 2});
    auto* label = new UI::Label;
    label->SetText(account);
    label->SetAttributeList("textcolor=\"#FF333333\" textpadding=\"6,0,20,0\" mouse=\"false\"");
    Add(label);
    auto* button = new UI::Button;
    button->SetAttributeList(
        "visible=\"false\" float=\"true\" pos=\"223,13,0,0\" width=\"9\" height=\"9\" "
        "name=\"delete\" bkimage=\"ADDRESS_LIST_ITEM_BTN_CLOSE.png\" keyboard=\"false\"");
    Add(button);
    delete_ = button;
}

void* CCombElement::GetInterface(std::string_view name) {
    if (UI::EqualsNoCase(name, "CombElement")) return this;
    return UI::ListContainerElement::GetInterface(name);
}

void CCombElement::DoEvent(UI::UIEvent& event) {
    if (event.type == UI::UIEventType::MouseEnter) {
        delete_->SetVisible(true);
    } else if (event.type == UI::UIEventType::MouseLeave) {
        // Moving onto the delete button leaves the row for the button: keep it.
        if (!GetPos().Contains(event.pt)) delete_->SetVisible(false);
    }
    UI::ListContainerElement::DoEvent(event);
}

}  // namespace Lumoba::Dialog
