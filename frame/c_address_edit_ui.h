#pragma once
// The address bar of the toolbar ("editAddress1"): a plain edit field. The main
// frame keeps its text while the user edits it (the keep-focus mark of Alt+D, or
// typing while it has the focus).
#include "ui/attribute_value.h"
#include "ui/edit.h"

namespace Lumoba::Frame {

class CAddressEditUI : public UI::Edit {
  public:
    std::string_view GetClass() const override { return "AddressEditUI"; }
    void* GetInterface(std::string_view name) override {
        if (UI::EqualsNoCase(name, "AddressEditUI")) return this;
        return UI::Edit::GetInterface(name);
    }
};

}  // namespace Lumoba::Frame
