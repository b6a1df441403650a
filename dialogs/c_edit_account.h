#pragma once
// The edit dialog of the account folder, for a group ("dlg_edit_account_group.xml":
// its title) or an account ("dlg_edit_account.xml": title, user name and
// password). The fields start with the entry's current values. OK (or Enter in
// a field) sends the change to the owner window and closes: a group's rename
// (operation 9, {"title"}) when the title is not empty, an account's edit
// (operation 10, {"title", "userName", "password"}) when none of the three is
// empty; otherwise nothing happens. Cancel and the close button close without
// a request.
//
//   CEditAccount dlg(owner, frameHwnd, tag, EditTarget::Account, {title, user, password});
//   dlg.CenterWindow();
//   dlg.ShowModal();
#include <string>

#include "platform/window_types.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

enum class EditTarget { Group, Account };

// The values the fields start with (a group uses only the title).
struct EditValues {
    std::string title;
    std::string userName;
    std::string password;
};

class CEditAccount : public UI::WindowImplBase {
  public:
    // Creates the window (hidden) for entry `tag`. Throws LayoutError.
    CEditAccount(GtkWindow* owner, Platform::HWND target, int tag, EditTarget what,
                 EditValues values);

    std::string GetWindowClassName() const override { return "EditAccount"; }
    std::string GetSkinFile() const override {
        return what_ == EditTarget::Group ? "dlg_edit_account_group.xml" : "dlg_edit_account.xml";
    }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

  private:
    void Confirm();
    std::string Text(const char* name) const;

    Platform::HWND target_;
    int tag_;
    EditTarget what_;
    EditValues values_;
};

}  // namespace Lumoba::Dialog
