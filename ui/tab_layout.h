#pragma once
// Shows one of its children at a time (a page), each filling the content area.
// "selectedid" picks the page shown first.
#include "ui/container.h"

namespace Lumoba::UI {

class TabLayout : public Container {
  public:
    std::string_view GetClass() const override { return "TabLayout"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void DoInit() override;

    int GetCurSel() const { return current_; }
    // Shows page `index`; false when there is no such page.
    bool SelectItem(int index);
    bool SelectItem(Control* page);

  protected:
    void LayoutChildren(const Rect& content) override;
    Control* FindControlAt(Point pt) override;
    void ApplyChildVisibility() override;

  private:
    int current_ = 0;
};

}  // namespace Lumoba::UI
