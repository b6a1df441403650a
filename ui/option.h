#pragma once
// A button with a selected state. Options of the same "group" (in one window)
// select each other out; an option without a group toggles. A change of state
// sends "selectchanged" (after the "click" of the press). Selected looks:
// "selectedimage", "selectedhotimage", "selectedpushedimage",
// "selectedforeimage", "selectedtextcolor", "selectedbkcolor".
#include "ui/button.h"

namespace Lumoba::UI {

class Option : public Button {
  public:
    std::string_view GetClass() const override { return "Option"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void DoInit() override;
    bool Activate() override;

    bool IsSelected() const { return selected_; }
    // Changes the state; `notify` sends "selectchanged" when it changed.
    void Selected(bool selected, bool notify = true);
    const std::string& GetGroup() const { return group_; }
    void SetGroup(std::string group);
    bool SetSelectedImage(std::string_view spec) { return SetImage(selectedImage_, spec); }
    bool SetSelectedForeImage(std::string_view spec) { return SetImage(selectedForeImage_, spec); }

  protected:
    void PaintBkColor(cairo_t* cr) override;
    void PaintStatusImage(cairo_t* cr) override;
    std::uint32_t CurrentTextColor() const override;

  private:
    bool selected_ = false;
    std::string group_;
    ImageRef selectedImage_, selectedHotImage_, selectedPushedImage_, selectedForeImage_;
    std::uint32_t selectedTextColor_ = 0, selectedBkColor_ = 0;
};

}  // namespace Lumoba::UI
