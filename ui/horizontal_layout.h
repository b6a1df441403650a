#pragma once
// Places its children from left to right. A child with a fixed width keeps it;
// the others share the remaining width (within their minimum and maximum).
// Children are as tall as the content unless they have a fixed height, placed
// by "childvalign" (top, vcenter, bottom).
//
// With "sepwidth" the layout has a separator thumb of that many pixels at its
// right edge: dragging it changes the layout's own width. With "sepimm" true
// the layout follows the pointer at once; otherwise a line shows the new edge
// until the button is released. The edge moves with the pointer's steps and never
// runs ahead of the pointer: once the width stops at its minimum or maximum, the
// pointer has to come back to the edge before the edge moves again.
#include "ui/vertical_layout.h"

namespace Lumoba::UI {

class HorizontalLayout : public Container {
  public:
    std::string_view GetClass() const override { return "HorizontalLayout"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(UIEvent& event) override;
    void DoPostPaint(cairo_t* cr) override;

    int GetSepWidth() const { return sepWidth_; }
    void SetSepWidth(int w) { sepWidth_ = w; }
    bool IsSepImmediate() const { return sepImmediate_; }
    void SetSepImmediate(bool v) { sepImmediate_ = v; }
    // The separator thumb (empty without "sepwidth").
    virtual Rect GetThumbRect() const;
    bool IsDraggingSeparator() const { return dragging_; }
    // The right edge while dragging (where the release puts it).
    int GetDragRight() const { return rect_.left + pendingWidth_; }

    // Separator dragging, also driven by a paired layout.
    void BeginSeparatorDrag(Point press);
    // The pointer moved to `cursor`: the edge moves by the pointer's step, but
    // never past the pointer: a step right while the pointer is still left of the
    // thumb, or a step left while it is right of the edge, is refused, and a step
    // ends at the pointer. Returns the step the edge took (0: refused).
    int MoveSeparatorTo(Point cursor);
    // Moves the edge by `dx` (the width clamped to the limits, and never below
    // the separator's own width).
    void MoveSeparatorBy(int dx);
    void EndSeparatorDrag();

  protected:
    void LayoutChildren(const Rect& content) override;
    Align childAlign_ = Align::Start;
    Align childVAlign_ = Align::Start;

  private:
    int sepWidth_ = 0;
    bool sepImmediate_ = false;
    bool dragging_ = false;
    Point lastPt_;
    int pendingWidth_ = 0;
};

}  // namespace Lumoba::UI
