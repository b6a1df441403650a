#pragma once
// A control that holds child controls. A plain container gives every child its
// whole content rectangle (the rectangle minus the inset, minus the child's
// padding), limited to the child's fixed size; floating children are placed by
// their "pos" relative to the content rectangle. Layouts derive from it and
// arrange the non-floating children differently.
#include <memory>
#include <vector>

#include "ui/control.h"

namespace Lumoba::UI {

class Container : public Control {
  public:
    Container();
    ~Container() override;

    std::string_view GetClass() const override { return "Container"; }
    void* GetInterface(std::string_view name) override;

    // Children are owned by the container.
    int GetCount() const { return static_cast<int>(items_.size()); }
    Control* GetItemAt(int index) const;
    int GetItemIndex(const Control* c) const;
    bool Add(Control* c);
    bool AddAt(Control* c, int index);
    // Deletes the child.
    bool Remove(Control* c);
    bool RemoveAt(int index);
    void RemoveAll();
    // Takes the child out without deleting it; the caller owns it.
    Control* Detach(Control* c);
    bool SetItemIndex(Control* c, int index);

    const Rect& GetInset() const { return inset_; }
    void SetInset(const Rect& r);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int px);
    // The rectangle children are laid out in.
    Rect GetContentRect() const { return rect_.Deflated(inset_); }
    Rect GetNativeRect() const override { return GetContentRect(); }

    void SetManager(WindowImplBase* manager, Container* parent) override;
    void DoInit() override;
    void SetPos(const Rect& rect) override;
    void SetVisible(bool visible) override;
    void SetInternVisible(bool visible) override;
    void DoPaint(cairo_t* cr, const Rect& clip) override;
    void DoPostPaint(cairo_t* cr) override;
    Control* FindControlAt(Point pt) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    // When false, children (and their native widgets) are hidden with the
    // container but the container itself can still be found and drawn.
    void SetChildrenVisible(bool v);

  protected:
    // Gives the children the visibility this container imposes on them.
    virtual void ApplyChildVisibility();
    // Arranges the non-floating children inside `content`.
    virtual void LayoutChildren(const Rect& content);
    void PlaceFloat(Control* c, const Rect& content);
    // Scroll offset subtracted from children positions (lists).
    Point scroll_;
    std::vector<Control*> items_;

  private:
    Rect inset_;
    int childPadding_ = 0;
};

}  // namespace Lumoba::UI
