#pragma once
// The message and invitation window (layout "dlg_message_invite.xml"). Its
// custom control "MyWeb" is an empty container that the browser host fills
// with an embedded page (set the navigate hook); closing the window ends it
// and the next Open makes a new one.
#include <functional>
#include <string>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CMsgInviteDlg : public UI::WindowImplBase {
  public:
    // Given the "MyWeb" host control and an address: show that page in it.
    using Navigate = std::function<void(UI::Control* host, const std::string& url)>;

    // Creates the window on first use (or shows it again) and navigates it.
    static CMsgInviteDlg& Open(const std::string& url, GtkWindow* owner = nullptr);
    static CMsgInviteDlg* Existing();
    static void SetNavigate(Navigate navigate);

    std::string GetWindowClassName() const override { return "TestMessageInviteClass"; }
    std::string GetSkinFile() const override { return "dlg_message_invite.xml"; }
    UI::Control* CreateControl(std::string_view className) override;
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnFinalMessage() override;

    UI::Control* GetWebHost() const { return web_; }

  private:
    UI::Control* web_ = nullptr;
};

}  // namespace Lumoba::Dialog
