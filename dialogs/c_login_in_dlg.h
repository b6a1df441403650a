#pragma once
// The sign-in dialog (layout "dlg_login_in.xml"), one at a time, modeless.
//
// The dialog does not talk to the service. "登录" sends the request
// {"userName","password","hwnd"} as copy-data 1034 to the main window, which
// relays it to the hidden sign-in browser of the home tab; that browser answers
// the dialog's own bus window ("hwnd") with message 0x513 (1: the request is
// being carried out, 0: it cannot be). After a positive answer the dialog waits
// for the result (5000 ms by default) and then reports the time-out and gives
// the button back. The result comes from the main window through
// DeliverLoginResult (message 0x507): success closes the dialog, failure keeps
// it open and takes the account off the saved list.
//
// The dialog owns the users store (users.xml) while it is open: the saved
// accounts with their passwords, the last-login and the automatic-login pairs.
// The store is written (atomically, private to the user) when the dialog goes.
//
//   auto& dlg = CLoginInDlg::GetOrCreate(setup);   // the one dialog, shown
//   CLoginInDlg::DeliverLoginResult(true);          // from the main window
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dialogs/dialog_bus_window.h"
#include "dialogs/self_deleting_dialog.h"
#include "platform/window_types.h"

namespace Lumoba::Utils {
class CUsersPropertyTreeMgr;
}
namespace Lumoba::UI {
class Edit;
class List;
class Option;
}  // namespace Lumoba::UI

namespace Lumoba::Dialog {

// How long the dialog waits for the result after the request was taken.
inline constexpr unsigned kLoginResultTimeoutMs = 5000;

struct LoginDlgSetup {
    GtkWindow* ownerWindow = nullptr;  // the main window (owner of the dialog)
    Platform::HWND ownerHwnd = 0;      // the main window's bus window (requests go there)
    std::filesystem::path usersFile;   // empty: users.xml in the data folder
    unsigned resultTimeoutMs = kLoginResultTimeoutMs;
};

class CLoginInDlg : public SelfDeletingDialog {
  public:
    // The open dialog, or a new one made visible. Throws LayoutError.
    static CLoginInDlg& GetOrCreate(const LoginDlgSetup& setup);
    // The open dialog, or nullptr.
    static CLoginInDlg* Instance();
    // Set once the open dialog is initialised; login results reach it only then.
    static bool IsLoginReady();
    // The main window's report of a sign-in (message 0x507 to the open dialog):
    // true when a dialog took it. Without a ready dialog the report is dropped.
    static bool DeliverLoginResult(bool success);
    // The accounts of the requests sent last (one entry, value empty): a dialog
    // opened meanwhile shows that account. Emptied when the dialog is closed.
    static std::map<std::string, std::string>& PendingLogins();

    // Signs in with a new account (after a registration): the dialog (opened
    // if needed) fills it in with "remember password" ticked and sends the
    // request; the account is saved with its password once the service accepts it.
    static void SignInWithNewAccount(const LoginDlgSetup& setup, const std::string& account,
                                     const std::string& password);

    std::string GetWindowClassName() const override { return "LoginDlg"; }
    std::string GetSkinFile() const override { return "dlg_login_in.xml"; }
    UI::Control* CreateControl(std::string_view className) override;
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

    // The dialog's bus window (the "hwnd" of its requests); 0 once closed.
    Platform::HWND GetHwnd() const { return bus_ ? bus_->Handle() : 0; }
    // The store the dialog edits while its window is open (read it, not keep it).
    Utils::CUsersPropertyTreeMgr& Users() { return *users_; }
    // Sends the request for the edits' account and password (the "登录" button).
    void RequestLogin();
    // Shows or hides the saved-account list.
    void ShowAccountList(bool show);

    // Clears the instance. The users store is written as the window ends; the
    // dialog deletes itself soon after.
    ~CLoginInDlg() override;

  private:
    explicit CLoginInDlg(const LoginDlgSetup& setup);

    Platform::LRESULT OnBusMessage(Platform::UINT msg, Platform::WPARAM wParam,
                                   Platform::LPARAM lParam);
    void OnRequestDone(bool accepted);
    void OnLoginResult(bool success);
    void OnTimeout();
    void OnDeleteRow(UI::Control* button);
    void OnItemChosen(UI::Notification& n);
    void FillAccountList();
    void RemoveSavedAccount(const std::string& account);
    void OnWindowGone() override;

    LoginDlgSetup setup_;
    std::unique_ptr<Utils::CUsersPropertyTreeMgr> users_;
    std::unique_ptr<DialogBusWindow> bus_;
    UI::Edit* accountEdit_ = nullptr;
    UI::Edit* passwordEdit_ = nullptr;
    UI::List* accountCombo_ = nullptr;
    UI::Option* rememberPassword_ = nullptr;
    UI::Option* autoLogin_ = nullptr;
    UI::Control* loginBtn_ = nullptr;
    int boxDepth_ = 0;       // message boxes open in handlers of this dialog
    bool finished_ = false;  // the window is gone; the object goes soon
    bool deleteAfterBox_ = false;
};

}  // namespace Lumoba::Dialog
