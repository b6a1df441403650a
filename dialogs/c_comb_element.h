#pragma once
// One row of the login dialog's saved-account list ("CombElement"): the account
// name and a small delete button ("delete") that shows while the pointer is over
// the row.
#include <string>

#include "ui/list.h"

namespace Lumoba::Dialog {

class CCombElement : public UI::ListContainerElement {
  public:
    explicit CCombElement(const std::string& account);

    std::string_view GetClass() const override { return "CombElement"; }
    void* GetInterface(std::string_view name) override;
    void DoEvent(UI::UIEvent& event) override;

    const std::string& GetAccount() const { return account_; }
    UI::Control* GetDeleteButton() const { return delete_; }

  private:
    std::string account_;
    UI::Control* delete_ = nullptr;
};

}  // namespace Lumoba::Dialog
