#pragma once
// The "+" button at the end of a tab strip that opens a new blank tab.
#include "ui/attribute_value.h"
#include "ui/button.h"

namespace Lumoba::Frame {

class CMyAppdenBtn : public UI::Button {
  public:
    std::string_view GetClass() const override { return "MyAppenBtn"; }
    void* GetInterface(std::string_view name) override {
        if (UI::EqualsNoCase(name, "MyAppenBtn")) return this;
        return UI::Button::GetInterface(name);
    }
};

}  // namespace Lumoba::Frame
