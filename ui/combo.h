#pragma once
// A drop-down choice of texts: a GtkComboBoxText hosted over the control. Items
// come from child elements with a "text" attribute or from AddItem; choosing
// one sends "itemselect" (wParam the new index, lParam the old one).
#include <memory>

#include "ui/control.h"

namespace Lumoba::UI {

class Combo : public Control {
  public:
    Combo();
    ~Combo() override;
    std::string_view GetClass() const override { return "Combo"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    bool IsCaption() const override { return false; }

    void AddItem(const std::string& text);
    void RemoveAll();
    int GetCount() const { return count_; }
    int GetCurSel() const { return current_; }
    bool SelectItem(int index, bool notify = false);
    std::string GetItemText(int index) const;

  private:
    static void changed_cb(GtkComboBox*, gpointer self);
    std::unique_ptr<GtkComboBoxText, decltype(&g_object_unref)> combo_{nullptr, g_object_unref};
    gulong handler_ = 0;
    int count_ = 0;
    int current_ = -1;
    bool settingSel_ = false;
};

}  // namespace Lumoba::UI
