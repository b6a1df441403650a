#pragma once
// The main window's account folder: the account model (accounts/account_model.h)
// loaded from the local copy at start, fed by the change requests of the dialogs
// and prompts (copy-data 1033), by the service's account tree after sign-in and
// by the replies to saves, and sending every change through the frame's router
// client (which drops them while nobody is signed in, so they stay local).
//
//   AccountFolder folder(frame, dataFolder / "accounts.xml");
//   folder.Install();
#include <filesystem>

#include "accounts/account_model.h"
#include "frame/message_receiver.h"

namespace Lumoba::Frame {

class CMainFrame;

class AccountFolder {
  public:
    AccountFolder(CMainFrame& frame, std::filesystem::path file);
    ~AccountFolder();
    AccountFolder(const AccountFolder&) = delete;
    AccountFolder& operator=(const AccountFolder&) = delete;

    // Loads the local copy, registers copy-data 1033 and the replies of
    // "account.get" and the saves, and the frame's sign-out hook for the accounts.
    void Install();

    Accounts::AccountModel& Model() { return model_; }

  private:
    CMainFrame& frame_;
    Accounts::AccountModel model_;
    bool installed_ = false;
    MessageRegistrations messages_;
};

}  // namespace Lumoba::Frame
