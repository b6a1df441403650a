#pragma once
// The horizontal linear layout: children from left to right, the separator
// (if any) at the right edge. See linear_layout.h.
#include "ui/linear_layout.h"

namespace Lumoba::UI {

class HorizontalLayout : public LinearLayout {
  public:
    HorizontalLayout() : LinearLayout(Axis::Horizontal) {}
    // The right edge while dragging the separator.
    int GetDragRight() const { return GetDragEdge(); }
};

}  // namespace Lumoba::UI
