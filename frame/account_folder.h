#pragma once
// The main window's account folder: the account model (accounts/account_model.h)
// loaded from the local copy at start, fed by the change requests of the dialogs
// and prompts (copy-data 1033), by the service's account tree after sign-in and
// by the replies to the changes (matched by their request ids), and sending
// every change through the frame's router client while a user is signed in
// (signed out, changes stay pending in the local copy and go at sign-in). The
// panel of the main window (account_folder_panel.h) shows the model; its rows
// find a site's icon in the "icon" folder beside the local copy. The panel's
// favorites page (favorites_folder.h) shows the "favorites" folder beside it and
// takes the pages added to the favourites (copy-data 1026).
//
//   AccountFolder folder(frame, dataFolder / "accounts.xml");
//   folder.Install();
#include <filesystem>
#include <memory>

#include "accounts/account_model.h"
#include "frame/account_folder_panel.h"
#include "frame/favorites_folder.h"
#include "frame/message_receiver.h"

namespace Lumoba::Frame {

class CMainFrame;

class AccountFolder {
  public:
    AccountFolder(CMainFrame& frame, std::filesystem::path file);
    ~AccountFolder();
    AccountFolder(const AccountFolder&) = delete;
    AccountFolder& operator=(const AccountFolder&) = delete;

    // Makes the panel (when the frame's window exists), loads the local copy,
    // registers copy-data 1033 and the replies of "account.get" and the saves, and
    // the frame's sign-out hook for the accounts. `actions` replaces the panel's
    // defaults where set (tests answer its questions this way); so does
    // `favoritesActions` for the favorites page.
    void Install(AccountPanelActions actions = {}, FavoritesActions favoritesActions = {});

    Accounts::AccountModel& Model() { return model_; }
    // The panel, or nullptr before Install or without a window.
    AccountFolderPanel* Panel() { return panel_.get(); }
    // The favorites page, or nullptr before Install or without a window.
    FavoritesFolder* Favorites() { return favorites_.get(); }

  private:
    CMainFrame& frame_;
    Accounts::AccountModel model_;
    std::unique_ptr<AccountFolderPanel> panel_;
    std::unique_ptr<FavoritesFolder> favorites_;
    bool installed_ = false;
    MessageRegistrations messages_;
};

}  // namespace Lumoba::Frame
