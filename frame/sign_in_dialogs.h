#pragma once
// The sign-in dialogs of the main window: opens the login and logout dialogs,
// the registration dialog and the avatar menu for the frame (its hooks), makes
// the registration dialog's service calls ("user.accountHasUserName",
// "user.accountHasNickName", "user.register" with the password left out of the
// signature), and hands their replies (router method indices 5, 6, 7) to the
// open registration dialog. A reply that arrives after the dialog closed is
// dropped.
//
//   auto dialogs = InstallSignInDialogs(frame);   // after frame.Create
#include <memory>

namespace Lumoba::Frame {

class CMainFrame;
class SignInDialogs;

// The installed hooks and reply handlers; destroying this takes them away again
// (before the frame goes).
class InstalledSignInDialogs {
  public:
    InstalledSignInDialogs();
    explicit InstalledSignInDialogs(std::unique_ptr<SignInDialogs> dialogs);
    InstalledSignInDialogs(InstalledSignInDialogs&&) noexcept;
    InstalledSignInDialogs& operator=(InstalledSignInDialogs&&) noexcept;
    ~InstalledSignInDialogs();

  private:
    std::unique_ptr<SignInDialogs> dialogs_;
};

[[nodiscard]] InstalledSignInDialogs InstallSignInDialogs(CMainFrame& frame);

}  // namespace Lumoba::Frame
