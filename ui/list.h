#pragma once
// A vertical list of item elements that scrolls with the wheel. Items are
// ListContainerElement controls (or any control); items without a fixed height
// are "itemheight" tall (default 30). A press selects an item ("itemselect" from
// the list, wParam the new index, lParam the old one); a release on it sends
// "itemclick" and a double click "itemactivate" and "itemdbclick" (both from the
// item). Looks: "itemhotbkcolor", "itemselectedbkcolor".
#include "ui/vertical_layout.h"

namespace Lumoba::UI {

class List : public VerticalLayout {
  public:
    std::string_view GetClass() const override { return "List"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(UIEvent& event) override;
    void DoPaint(cairo_t* cr, const Rect& clip) override;
    bool IsCaption() const override { return false; }

    int GetCurSel() const { return current_; }
    // Selects item `index` (-1: none); `notify` sends "itemselect".
    bool SelectItem(int index, bool notify = true);
    // Scrolls so that item `index` is in view.
    void EnsureVisible(int index);
    int GetScrollPos() const { return scroll_.y; }
    void SetScrollPos(int y);
    int GetScrollRange() const;
    std::uint32_t GetItemHotBkColor() const { return itemHotBkColor_; }
    std::uint32_t GetItemSelectedBkColor() const { return itemSelectedBkColor_; }

  protected:
    void LayoutChildren(const Rect& content) override;

  private:
    int current_ = -1;
    int itemHeight_ = 30;
    int contentHeight_ = 0;
    std::uint32_t itemHotBkColor_ = 0x14000000;
    std::uint32_t itemSelectedBkColor_ = 0x24000000;
};

// One row of a list: a vertical layout that knows whether it is selected.
class ListContainerElement : public VerticalLayout {
  public:
    std::string_view GetClass() const override { return "ListContainerElement"; }
    void* GetInterface(std::string_view name) override;
    void DoEvent(UIEvent& event) override;
    bool IsCaption() const override { return false; }
    bool IsSelected() const { return selected_; }
    void SetSelected(bool s);
    // The list that holds the element, or nullptr.
    List* GetOwnerList() const;
    int GetIndex() const;
    bool Activate() override;

  protected:
    void PaintBkColor(cairo_t* cr) override;

  private:
    bool selected_ = false;
    bool hot_ = false;
};

}  // namespace Lumoba::UI
