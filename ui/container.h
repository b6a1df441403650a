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
    // Adds a child (at the end, or before `index`). False for a null control,
    // an index out of range or a control that already has a parent; the
    // control is then destroyed, unless it already belongs to a container.
    bool Add(std::unique_ptr<Control> c);
    bool AddAt(std::unique_ptr<Control> c, int index);
    // The same for a control given by pointer: the container takes it over on
    // success; on failure the caller keeps it.
    bool Add(Control* c);
    bool AddAt(Control* c, int index);
    // Destroys the child.
    bool Remove(Control* c);
    bool RemoveAt(int index);
    void RemoveAll();
    // Takes the child out without destroying it (nullptr when it is not one).
    [[nodiscard]] std::unique_ptr<Control> Take(Control* c);
    // Takes the child out; the caller owns it (to add it to another container).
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
    std::vector<std::unique_ptr<Control>> items_;

  private:
    Rect inset_;
    int childPadding_ = 0;
};

}  // namespace Lumoba::UI
