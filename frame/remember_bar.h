#pragma once
// The remember-password bar of the main window ("rememberPasswordLayout"): a tab
// process that saw the user log in by hand sends the login (copy-data 1025, the
// LoginInfo record, dwData the tab id; only that tab's own processes are heard).
// The bar then asks whether to keep it; "rememberOkBtn" adds it to the account
// folder as a new account (operation 6 through the account model, which also
// sends it to the service when someone is signed in), "rememberCancelBtn" and
// "rememberCloseBtn" let it go. A record that is malformed or that the capture
// rules (app/typed_login.h) would not have offered is dropped.
//
//   RememberBar bar(frame, folder.Model(), relayout);
//   bar.Install();
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "accounts/account_model.h"
#include "app/login_info.h"
#include "frame/message_receiver.h"
#include "platform/window_types.h"

namespace Lumoba::Frame {

class CMainFrame;

class RememberBar {
  public:
    // `relayout` places the pages again after the bar appeared or went.
    RememberBar(CMainFrame& frame, Accounts::AccountModel& model, std::function<void()> relayout);
    ~RememberBar();
    RememberBar(const RememberBar&) = delete;
    RememberBar& operator=(const RememberBar&) = delete;

    void Install();

    // The login the bar offers, while it shows one.
    const std::optional<App::LoginInfo>& Offered() const { return offered_; }

    // Copy-data 1025 from tab `tab`.
    Platform::LRESULT OnLoginFound(std::uint64_t tab, std::string_view payload);

  private:
    void Show(const App::LoginInfo& login, int tab);
    void Hide();
    void Save();

    CMainFrame& frame_;
    Accounts::AccountModel& model_;
    std::function<void()> relayout_;
    std::optional<App::LoginInfo> offered_;
    MessageRegistrations messages_;
    std::vector<int> subscriptions_;
};

}  // namespace Lumoba::Frame
