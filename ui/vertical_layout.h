#pragma once
// Stacks its children from top to bottom. A child with a fixed height keeps it;
// the others share the remaining height (within their minimum and maximum).
// Children are as wide as the content unless they have a fixed width, placed by
// "childalign" (left, center, right).
#include "ui/container.h"

namespace Lumoba::UI {

enum class Align { Start, Center, End };

class VerticalLayout : public Container {
  public:
    std::string_view GetClass() const override { return "VerticalLayout"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    void LayoutChildren(const Rect& content) override;
    Align childAlign_ = Align::Start;   // across the stack
    Align childVAlign_ = Align::Start;  // along the stack, when nothing stretches
};

// Splits `total` among stretching items with the given limits; fixed items are
// not passed. Shared by the box layouts.
std::vector<int> DistributeStretch(int total, const std::vector<std::pair<int, int>>& limits);
// Reads "left/center/right" or "top/vcenter/center/bottom".
std::optional<Align> ParseAlign(std::string_view value);

}  // namespace Lumoba::UI
