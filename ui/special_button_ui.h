#pragma once
// A button that keeps the arrow cursor (a plain button shows the hand), and
// whose pointer events go to its parent while it is not mouse-enabled.
#include "ui/button.h"

namespace Lumoba::UI {

class CSpecialButtonUI : public Button {
  public:
    std::string_view GetClass() const override { return "SpecialButton"; }
    void* GetInterface(std::string_view name) override;
    void DoEvent(UIEvent& event) override;
};

}  // namespace Lumoba::UI
