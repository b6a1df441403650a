#pragma once
// The address bar of the toolbar ("editAddress1"). For now a plain edit field;
// the suggestions and the keep-focus handling of the address bar build on it.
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
