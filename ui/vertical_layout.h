#pragma once
// The vertical linear layout: children from top to bottom, the separator (if
// any) at the bottom edge. See linear_layout.h.
#include "ui/linear_layout.h"

namespace Lumoba::UI {

class VerticalLayout : public LinearLayout {
  public:
    VerticalLayout() : LinearLayout(Axis::Vertical) {}
};

}  // namespace Lumoba::UI
