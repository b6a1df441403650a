#pragma once
// An option that keeps the arrow cursor instead of the hand.
#include "ui/option.h"

namespace Lumoba::UI {

class CSpecialOptionUI : public Option {
  public:
    std::string_view GetClass() const override { return "SpecialOption"; }
    void* GetInterface(std::string_view name) override;
    void DoEvent(UIEvent& event) override;
};

}  // namespace Lumoba::UI
