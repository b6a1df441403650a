#pragma once
// CMyAppdenBtn ("MyAppenBtn"): the "+" at the end of a tab strip, a 33 x 33
// container holding one button. Its name names the button too, so a click
// arrives as "click" from "appendLeftbtn" or "appendRightbtn".
#include "ui/horizontal_layout.h"

namespace Lumoba::UI {
class Button;
}

namespace Lumoba::Frame {

class CMyAppdenBtn : public UI::HorizontalLayout {
  public:
    CMyAppdenBtn();
    std::string_view GetClass() const override { return "MyAppenBtn"; }
    void* GetInterface(std::string_view name) override;
    UI::AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    bool IsCaption() const override { return false; }
    // Names the container and its button.
    void SetButtonName(const std::string& name);
    UI::Button* GetButton() const { return button_; }

  private:
    UI::Button* button_ = nullptr;
};

}  // namespace Lumoba::Frame
