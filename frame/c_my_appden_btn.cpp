/*
 * Builds the "+" control of a tab strip: a horizontal layout wrapping one new-tab button whose
 * normal, hot and pushed images are 35-pixel-wide slices of one strip. A "name" attribute goes to
 * SetButtonName, so the container and the button carry the same name.
 */
#include "frame/c_my_appden_btn.h"

#include "ui/attribute_value.h"
#include "ui/button.h"

namespace Lumoba::Frame {

CMyAppdenBtn::CMyAppdenBtn() {
    SetAttributeList(R"(inset="0,3,0,-3" width="33" height="33")");
    // button_ is kept after Add so that later renames reach the button.
    button_ = new UI::Button;
    button_->SetAttributeList(R"(keyboard="false" tooltip="新建标签" )"
                              R"(normalimage="file='MAIN_BTN_TAB_ADD.PNG' source='0,0,35,33'" )"
                              R"(hotimage="file='MAIN_BTN_TAB_ADD.PNG' source='35,0,70,33'" )"
                              R"(pushedimage="file='MAIN_BTN_TAB_ADD.PNG' source='70,0,105,33'")");
    Add(button_);
}

void* CMyAppdenBtn::GetInterface(std::string_view name) {
    if (UI::EqualsNoCase(name, "MyAppenBtn")) return this;
    return UI::HorizontalLayout::GetInterface(name);
}

UI::AttributeStatus CMyAppdenBtn::SetAttribute(std::string_view name, std::string_view value) {
    // "name" is matched case-insensitively; every other attribute goes to the layout.
    if (UI::EqualsNoCase(name, "name")) {
        SetButtonName(std::string(value));
        return UI::AttributeStatus::Applied;
    }
    return UI::HorizontalLayout::SetAttribute(name, value);
}

void CMyAppdenBtn::SetButtonName(const std::string& name) {
    SetName(name);
    button_->SetName(name);
}

}  // namespace Lumoba::Frame
