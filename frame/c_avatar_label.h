#pragma once
// The text beside the avatar ("promptLogin", "登录" while signed out).
#include "ui/attribute_value.h"
#include "ui/label.h"

namespace Lumoba::Frame {

class CAvatarLabel : public UI::Label {
  public:
    std::string_view GetClass() const override { return "AvatarBase"; }
    void* GetInterface(std::string_view name) override {
        if (UI::EqualsNoCase(name, "AvatarBase")) return this;
        return UI::Label::GetInterface(name);
    }
};

}  // namespace Lumoba::Frame
