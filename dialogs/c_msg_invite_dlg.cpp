/*
 * Keeps one message window. Open creates it on first use, owned by the main frame when no owner is
 * given, then shows it and navigates its "web" host through the hook set by SetNavigate. The file
 * pointer stays set until OnFinalMessage, where the window deletes itself.
 */
#include "dialogs/c_msg_invite_dlg.h"

#include <memory>

#include "dialogs/dialog_hooks.h"
#include "ui/attribute_value.h"
#include "ui/container.h"

namespace Lumoba::Dialog {
namespace {
CMsgInviteDlg* g_instance = nullptr;
CMsgInviteDlg::Navigate& NavigateHook() {
    // A function-local static that stays empty until SetNavigate; Open skips navigation while it
    // is empty.
    static CMsgInviteDlg::Navigate navigate;
    return navigate;
}
}  // namespace

void CMsgInviteDlg::SetNavigate(Navigate navigate) { NavigateHook() = std::move(navigate); }

CMsgInviteDlg* CMsgInviteDlg::Existing() { return g_instance; }

CMsgInviteDlg& CMsgInviteDlg::Open(const std::string& url, GtkWindow* owner) {
    if (!g_instance) {
        // Owned here until it is made: from then on it deletes itself when its
        // window ends.
        auto owned = std::make_unique<CMsgInviteDlg>();
        owned->Create(owner ? owner : MainFrameWindow(), "消息与邀请", UI::WindowKind::Dialog);
        CMsgInviteDlg* created = owned.release();
        g_instance = created;
        // A new window is first sent to about:blank, then to the requested address below.
        if (NavigateHook()) NavigateHook()(created->web_, "about:blank");
        created->CenterWindow();
    }
    g_instance->ShowWindow(true);
    if (NavigateHook()) NavigateHook()(g_instance->web_, url);
    return *g_instance;
}

UI::Control* CMsgInviteDlg::CreateControl(std::string_view className) {
    // The name is compared without regard to case; every other class name gets nullptr here.
    if (UI::EqualsNoCase(className, "MyWeb")) return new UI::Container;
    return nullptr;
}

void CMsgInviteDlg::InitWindow() { web_ = &RequireControl("web"); }

void CMsgInviteDlg::Notify(UI::Notification& n) {
    if (n.type == UI::NotifyType::kClick && n.sender && n.sender->GetName() == "closeBtn") Close(0);
}

void CMsgInviteDlg::OnFinalMessage() {
    if (g_instance == this) g_instance = nullptr;
    delete this;
}

}  // namespace Lumoba::Dialog
