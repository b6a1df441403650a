#pragma once
// The add-group dialog (layout "dlg_add_account_group.xml"): the new group's
// name in "add_nickname". OK (or Enter in the field) with a name sends the add
// request (operation 5, {"title": name}) to the owner window and closes; with an
// empty name nothing happens. Cancel and the close button close without a
// request. Whether the group can be added is the account folder's decision.
//
//   CAddGroup dlg(mainGtkWindow, frameHwnd);
//   dlg.CenterWindow();
//   dlg.ShowModal();
#include "platform/window_types.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CAddGroup : public UI::WindowImplBase {
  public:
    // Creates the window (hidden). Throws LayoutError.
    CAddGroup(GtkWindow* owner, Platform::HWND target);

    std::string GetWindowClassName() const override { return "AddAccountGroup"; }
    std::string GetSkinFile() const override { return "dlg_add_account_group.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

  private:
    void Confirm();

    Platform::HWND target_;
};

}  // namespace Lumoba::Dialog
