#pragma once
// A horizontal progress bar: "value" between "min" and "max", the filled part
// drawn with "foreimage" (stretched) or "forecolor".
#include "ui/label.h"

namespace Lumoba::UI {

class Progress : public Label {
  public:
    Progress();
    std::string_view GetClass() const override { return "Progress"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    int GetValue() const { return value_; }
    void SetValue(int v);
    void SetRange(int min, int max);
    int GetMin() const { return min_; }
    int GetMax() const { return max_; }

  protected:
    void PaintStatusImage(cairo_t* cr) override;

  private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    ImageRef foreImage_;
    std::uint32_t foreColor_ = 0xFF2E8BFF;
};

}  // namespace Lumoba::UI
