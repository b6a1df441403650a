#pragma once
// Places its children from left to right. A child with a fixed width keeps it;
// the others share the remaining width (within their minimum and maximum).
// Children are as tall as the content unless they have a fixed height, placed
// by "childvalign" (top, vcenter, bottom).
//
// With "sepwidth" the layout has a separator thumb of that many pixels at its
// right edge: dragging it changes the layout's own width. With "sepimm" true
// the layout follows the pointer at once; otherwise a line shows the new edge
// until the button is released.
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
    Rect GetThumbRect() const;
    bool IsDraggingSeparator() const { return dragging_; }

    // Separator dragging, also driven by a paired layout.
    void BeginSeparatorDrag(Point press);
    // Moves the right edge to where `cursor` puts it; returns the new width.
    int MoveSeparatorTo(Point cursor);
    // Takes a width (clamped to the limits) as the new edge.
    void MoveSeparatorToWidth(int width);
    void EndSeparatorDrag();

  protected:
    void LayoutChildren(const Rect& content) override;
    Align childAlign_ = Align::Start;
    Align childVAlign_ = Align::Start;

  private:
    int sepWidth_ = 0;
    bool sepImmediate_ = false;
    bool dragging_ = false;
    Point pressPt_;
    int pressWidth_ = 0;
    int pendingWidth_ = 0;
};

}  // namespace Lumoba::UI
