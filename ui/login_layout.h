#pragma once
// The sign-in area of the title bar: a horizontal layout that reacts to a press
// and nothing else. A press while enabled runs the press callback; the main
// window sets it to post its "show the login dialog" message (1257).
#include <functional>

#include "ui/horizontal_layout.h"

namespace Lumoba::UI {

class CLoginLayout : public HorizontalLayout {
  public:
    std::string_view GetClass() const override { return "LoginIn"; }
    void* GetInterface(std::string_view name) override;
    void DoEvent(UIEvent& event) override;
    bool IsCaption() const override { return false; }
    void SetOnPress(std::function<void()> onPress) { onPress_ = std::move(onPress); }

  private:
    std::function<void()> onPress_;
};

}  // namespace Lumoba::UI
