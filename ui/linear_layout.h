#pragma once
// Places its children one after another along an axis: left to right
// (horizontal) or top to bottom (vertical). A child with a fixed length along
// the axis keeps it; the others share the remaining length (within their
// minimum and maximum). Across the axis children fill the content unless they
// have a fixed size, placed by "childvalign" (top, vcenter, bottom) in a
// horizontal layout and by "childalign" (left, center, right) in a vertical one.
// The other of the two places the children along the axis when none stretches.
//
// With "sepwidth" (horizontal) or "sepheight" (vertical) the layout has a
// separator thumb of that many pixels at its far edge: dragging it changes the
// layout's own length. With "sepimm" true the layout follows the pointer at
// once; otherwise a line shows the new edge until the button is released. The
// edge moves with the pointer's steps and never runs ahead of the pointer: once
// the length stops at its minimum or maximum, the pointer has to come back to
// the edge before the edge moves again.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "ui/container.h"

namespace Lumoba::UI {

enum class Align { Start, Center, End };
enum class Axis { Horizontal, Vertical };

class LinearLayout : public Container {
  public:
    explicit LinearLayout(Axis axis) : axis_(axis) {}

    Axis GetAxis() const { return axis_; }
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(UIEvent& event) override;
    void DoPostPaint(cairo_t* cr) override;

    // The separator thumb's length along the axis (0: no separator).
    int GetSepSize() const { return sepSize_; }
    void SetSepSize(int px) { sepSize_ = std::max(0, px); }
    bool IsSepImmediate() const { return sepImmediate_; }
    void SetSepImmediate(bool v) { sepImmediate_ = v; }
    // The separator thumb (empty without a separator).
    virtual Rect GetThumbRect() const;
    bool IsDraggingSeparator() const { return dragging_; }
    // The far edge (right or bottom) while dragging: where the release puts it.
    int GetDragEdge() const;

    // Separator dragging, also driven by a paired layout.
    void BeginSeparatorDrag(Point press);
    // The pointer moved to `cursor`: the edge moves by the pointer's step, but
    // never past the pointer: a step forward while the pointer is still before
    // the thumb, or a step back while it is beyond the edge, is refused, and a
    // step ends at the pointer. Returns the step the edge took (0: refused).
    int MoveSeparatorTo(Point cursor);
    // Moves the edge by `delta` (the length clamped to the limits, and never
    // below the separator's own length).
    void MoveSeparatorBy(int delta);
    void EndSeparatorDrag();

  protected:
    void LayoutChildren(const Rect& content) override;
    Align childAlign_ = Align::Start;   // horizontal placement
    Align childVAlign_ = Align::Start;  // vertical placement

  private:
    bool IsHorizontal() const { return axis_ == Axis::Horizontal; }
    // This layout's minimum and maximum length along the axis.
    int MinLength() const;
    int MaxLength() const;
    void SetFixedLength(int px);

    Axis axis_;
    int sepSize_ = 0;
    bool sepImmediate_ = false;
    bool dragging_ = false;
    Point lastPt_;
    int pendingLength_ = 0;
};

// Splits `total` among stretching items with the given limits; fixed items are
// not passed.
[[nodiscard]] std::vector<int> DistributeStretch(int total,
                                                 const std::vector<std::pair<int, int>>& limits);
// Reads "left/center/right" or "top/vcenter/center/bottom".
[[nodiscard]] std::optional<Align> ParseAlign(std::string_view value);

}  // namespace Lumoba::UI
