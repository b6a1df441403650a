#pragma once
// A horizontal layout whose separator moves together with that of its partner.
// The first two instances alive in the process form the pair (in the main
// window: the split-screen tab row "splitHead" and page row "splitBody"), so
// the boundary between left and right is the same in both rows. Further
// instances behave like plain horizontal layouts. When a member goes its slot is
// freed, and once both are gone the next two instances pair again. The
// separator is only there while the item right after the row is shown.
#include "ui/horizontal_layout.h"

namespace Lumoba::UI {

class CSysHorizontalLayout : public HorizontalLayout {
  public:
    CSysHorizontalLayout();
    ~CSysHorizontalLayout() override;
    std::string_view GetClass() const override { return "SysHorizontalLayout"; }
    void* GetInterface(std::string_view name) override;
    void DoEvent(UIEvent& event) override;
    // Only while the item right after it in its parent is shown.
    Rect GetThumbRect() const override;

  protected:
    // While the separator is there, the children leave its strip free, so it
    // can be reached and shows the row's background.
    void LayoutChildren(const Rect& content) override;

    // The partner this control's separator drags along, or nullptr.
    CSysHorizontalLayout* FindPartner() const;
    static CSysHorizontalLayout* FirstMember();
    static CSysHorizontalLayout* SecondMember();
};

}  // namespace Lumoba::UI
