#pragma once
// The registration dialog (layout "dlg_signup.xml"), one at a time.
//
// Each field is checked when it loses the focus (or on Enter): the passwords
// here, the account name and the nickname here first and then by the service
// ("user.accountHasUserName" / "user.accountHasNickName", asked through
// RegisterRequests). A label under each field shows a hint while it has the
// focus, then the outcome: green when good, in the skin's disabled colour when
// not. Four error bits (account 1, password 2, repeated password 4, nickname 8)
// start set; "注册" needs them clear and the agreement ticked, then sends
// "user.register". The replies come back from the main window's reply handlers
// through DeliverNameCheck (message 0x514) and DeliverRegisterReply (copy-data
// 1032) while the dialog is open; afterwards they are dropped. A reply with the
// registered "nickName" ends the dialog and signs in with the new account
// through the login dialog.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/c_login_in_dlg.h"
#include "dialogs/dialog_bus_window.h"
#include "dialogs/self_deleting_dialog.h"
#include "platform/protocol.h"

namespace Lumoba::UI {
class Edit;
class Label;
class Option;
}  // namespace Lumoba::UI

namespace Lumoba::Dialog {

// The service calls of the dialog; each returns false when the call could not
// be made (it then counts as unanswered).
struct RegisterRequests {
    std::function<bool(const std::string& userName)> checkUserName;
    std::function<bool(const std::string& nickName)> checkNickName;
    std::function<bool(const std::string& userName, const std::string& password,
                       const std::string& nickName)>
        registerAccount;
};

struct RegisterDlgSetup {
    GtkWindow* ownerWindow = nullptr;  // the main window
    Platform::HWND ownerHwnd = 0;      // its bus window (the agreement page, 0x50A)
    RegisterRequests requests;
    LoginDlgSetup login;  // the sign-in with the new account
};

// Error bits.
inline constexpr std::uint32_t kBadAccount = 1, kBadPassword1 = 2, kBadPassword2 = 4,
                               kBadNickName = 8;

class CRegisterAccountDlg : public SelfDeletingDialog {
  public:
    // The open dialog, or a new one made visible. Throws LayoutError.
    static CRegisterAccountDlg& GetOrCreate(const RegisterDlgSetup& setup);
    // The open dialog, or nullptr.
    static CRegisterAccountDlg* Instance();
    // A name check answered (to the open dialog as message 0x514); false when no
    // dialog is open.
    static bool DeliverNameCheck(Protocol::NameCheck which, Protocol::NameCheckResult result);
    // The "user.register" reply as JSON text (copy-data 1032 to the open dialog).
    static bool DeliverRegisterReply(const std::string& json);
    ~CRegisterAccountDlg() override;

    std::string GetWindowClassName() const override { return "RegisterAccountDlg"; }
    std::string GetSkinFile() const override { return "dlg_signup.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

    Platform::HWND GetHwnd() const { return bus_ ? bus_->Handle() : 0; }
    std::uint32_t ErrorBits() const { return errors_; }
    // Starts the registration as "注册" does.
    void Register();

  private:
    explicit CRegisterAccountDlg(RegisterDlgSetup setup);
    void OnWindowGone() override;
    Platform::LRESULT OnBusMessage(Platform::UINT msg, Platform::WPARAM wParam,
                                   Platform::LPARAM lParam);
    void OnNameChecked(Platform::WPARAM which, Platform::LPARAM result);
    void OnRegisterReply(const std::string& json);
    // Validates a field; true when it passed (only the passwords can).
    bool Validate(UI::Control* field);
    void ValidateAccount();
    bool ValidatePassword1();
    bool ValidatePassword2();
    void ValidateNickName();
    void ShowHint(UI::Control* field);
    void SetLabel(UI::Label* label, const std::string& text, bool good, const char* colour);
    void SetBit(std::uint32_t bit, bool on) { errors_ = on ? errors_ | bit : errors_ & ~bit; }

    RegisterDlgSetup setup_;
    std::unique_ptr<DialogBusWindow> bus_;
    std::uint32_t errors_ = kBadAccount | kBadPassword1 | kBadPassword2 | kBadNickName;
    UI::Edit* userName_ = nullptr;
    UI::Edit* password1_ = nullptr;
    UI::Edit* password2_ = nullptr;
    UI::Edit* nickName_ = nullptr;
    UI::Option* agree_ = nullptr;
    UI::Label* labelAccount_ = nullptr;
    UI::Label* labelPassword1_ = nullptr;
    UI::Label* labelPassword2_ = nullptr;
    UI::Label* labelNickName_ = nullptr;
};

}  // namespace Lumoba::Dialog
