#pragma once
// The avatar picture of the title bar ("avatar"): its background image is the
// signed-in user's avatar, or the default picture while nobody is signed in.
#include "ui/attribute_value.h"
#include "ui/label.h"

namespace Lumoba::Frame {

class CLoginAvatar : public UI::Label {
  public:
    std::string_view GetClass() const override { return "LoginAvatar"; }
    void* GetInterface(std::string_view name) override {
        if (UI::EqualsNoCase(name, "LoginAvatar")) return this;
        return UI::Label::GetInterface(name);
    }
};

}  // namespace Lumoba::Frame
