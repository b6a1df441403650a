/*
 * Connects the main frame's sign-in hooks and three router reply handlers to the login, logout,
 * registration and avatar dialogs. InstallSignInDialogs builds a SignInDialogs, and its Install
 * fills the frame's hooks with lambdas and registers the reply handlers. The returned
 * InstalledSignInDialogs owns that object; destroying it closes any open dialog and clears the
 * hooks and handlers again. Each show hook runs its dialog inside Guarded. The registration
 * dialog's requests go out through the frame's router client, and their replies come back through
 * the handlers set up here.
 */
#include "frame/sign_in_dialogs.h"

#include <glib.h>
#include <json/value.h>

#include <cstdio>

#include "dialogs/c_login_in_dlg.h"
#include "dialogs/c_login_out_dlg.h"
#include "dialogs/c_pop_avatar.h"
#include "dialogs/c_register_account_dlg.h"
#include "frame/main_frame.h"
#include "platform/json_text.h"
#include "platform/protocol.h"
#include "service/router_client.h"
#include "service/router_method.h"

namespace Lumoba::Frame {

namespace P = Protocol;

namespace {

// The member of a name-check reply as the dialog takes it: taken, free, or no
// usable answer (a failed call, an error reply, a member of another type).
P::NameCheckResult NameCheckOf(const Json::Value& reply, const char* member) {
    // Any reply carrying a "code" member counts as an error reply, whatever the other members
    // hold. Example: {"accountHasUserName": true} or {"accountHasUserName": 1} gives taken,
    // {"accountHasUserName": 0} gives free, and {"code": 1} or a string member gives unknown.
    if (!reply.isObject() || reply.isMember("code")) return P::kNameUnknown;
    const Json::Value& v = reply[member];
    if (v.isBool()) return v.asBool() ? P::kNameTaken : P::kNameFree;
    if (v.isIntegral()) return v.asInt64() != 0 ? P::kNameTaken : P::kNameFree;
    return P::kNameUnknown;
}

}  // namespace

class SignInDialogs {
  public:
    explicit SignInDialogs(CMainFrame& frame) : frame_(frame), router_(frame.Router()) {}
    ~SignInDialogs() {
        // If Install never finished, nothing was registered, so there is nothing to undo.
        if (!installed_) return;
        // The dialogs go with the main window: the login dialog writes users.xml as
        // it goes, which it would not do if the program simply ended under it.
        for (UI::WindowImplBase* open : std::initializer_list<UI::WindowImplBase*>{
                 Dialog::CLoginInDlg::Instance(), Dialog::CLoginOutDlg::Instance(),
                 Dialog::CRegisterAccountDlg::Instance()})
            if (open) open->DestroyNow();
        // The show hooks capture this; clearing them keeps the frame from calling into a destroyed
        // object.
        MainFrameHooks& hooks = frame_.Hooks();
        hooks.loginAnswered = nullptr;
        hooks.showLoginDialog = nullptr;
        hooks.showLogoutDialog = nullptr;
        hooks.showRegisterDialog = nullptr;
        hooks.showAvatarMenu = nullptr;
        // Registering nullptr for each index takes away the three handlers that Install set up.
        for (int index : {Service::kUserRegister, Service::kUserAccountHasUserName,
                          Service::kUserAccountHasNickName})
            frame_.Replies().RegisterHandler(index, nullptr);
    }
    SignInDialogs(const SignInDialogs&) = delete;
    SignInDialogs& operator=(const SignInDialogs&) = delete;

    void Install() {
        MainFrameHooks& hooks = frame_.Hooks();
        // This lambda captures nothing. The result goes to the login dialog's static receiver,
        // which reports whether an open dialog took it.
        hooks.loginAnswered = [](bool succeeded) {
            const bool taken = Dialog::CLoginInDlg::DeliverLoginResult(succeeded);
            g_debug("sign-in: login result %s", taken ? "given to the login dialog" : "dropped");
        };
        // Each show hook captures this and runs its dialog inside Guarded, so an exception thrown
        // while building the dialog is only logged.
        hooks.showLoginDialog = [this] { Guarded("login", [this] { ShowLogin(); }); };
        hooks.showLogoutDialog = [this] { Guarded("logout", [this] { ShowLogout(); }); };
        hooks.showRegisterDialog = [this] { Guarded("register", [this] { ShowRegister(); }); };
        hooks.showAvatarMenu = [this] { Guarded("avatar menu", [this] { ShowAvatarMenu(); }); };
        Service::ReplyDispatcher& replies = frame_.Replies();
        // Each name check turns the reply into taken, free or unknown with NameCheckOf. It passes
        // that to the registration dialog, tagged with which name was checked; the member read
        // matches the method called.
        replies.RegisterHandler(
            Service::kUserAccountHasUserName, [](std::int32_t, const Json::Value& reply) {
                Dialog::CRegisterAccountDlg::DeliverNameCheck(
                    P::kNameCheckAccount, NameCheckOf(reply, "accountHasUserName"));
                g_debug("sign-in: user.accountHasUserName answered");
            });
        replies.RegisterHandler(
            Service::kUserAccountHasNickName, [](std::int32_t, const Json::Value& reply) {
                Dialog::CRegisterAccountDlg::DeliverNameCheck(
                    P::kNameCheckNickName, NameCheckOf(reply, "accountHasNickName"));
                g_debug("sign-in: user.accountHasNickName answered");
            });
        // The register reply goes to the dialog as compact JSON text; DeliverRegisterReply returns
        // false when no registration dialog is open to take it.
        replies.RegisterHandler(Service::kUserRegister, [](std::int32_t, const Json::Value& reply) {
            const bool taken =
                Dialog::CRegisterAccountDlg::DeliverRegisterReply(Platform::CompactJson(reply));
            g_debug("sign-in: user.register reply %s", taken ? "given to the dialog" : "dropped");
        });
        // Set last, so the destructor undoes the registrations only once all of them were made.
        installed_ = true;
    }

  private:
    // A broken skin must not end the program: the dialog is then not shown.
    template <typename F>
    static void Guarded(const char* what, F&& show) {
        // Only std::exception is caught; the message names the dialog through `what`.
        try {
            show();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "main frame: %s dialog: %s\n", what, e.what());
        }
    }

    // The owner window and its handle, shared by the login dialog and the login part of the
    // registration dialog.
    Dialog::LoginDlgSetup LoginSetup() const {
        Dialog::LoginDlgSetup setup;
        setup.ownerWindow = frame_.GetGtkWindow();
        setup.ownerHwnd = frame_.GetHwnd();
        return setup;
    }

    void ShowLogin() {
        Dialog::CLoginInDlg::GetOrCreate(LoginSetup());
        g_debug("sign-in: login dialog shown");
    }

    void ShowLogout() {
        Dialog::CLoginOutDlg::GetOrCreate(frame_.GetGtkWindow(), frame_.GetHwnd());
        g_debug("sign-in: logout dialog shown");
    }

    void ShowRegister() {
        Dialog::RegisterDlgSetup setup;
        setup.ownerWindow = frame_.GetGtkWindow();
        setup.ownerHwnd = frame_.GetHwnd();
        setup.login = LoginSetup();
        // Each request lambda captures this and sends through router_, so the registration dialog
        // must not outlive this object; the destructor closes it first.
        setup.requests.checkUserName = [this](const std::string& name) {
            return router_.SendRequest({{"userName", name}}, Service::kUserAccountHasUserName);
        };
        setup.requests.checkNickName = [this](const std::string& name) {
            return router_.SendRequest({{"nickName", name}}, Service::kUserAccountHasNickName);
        };
        setup.requests.registerAccount =
            [this](const std::string& user, const std::string& password, const std::string& nick) {
                // The parameters are written into the client's pending encoded parameters. They
                // are then sent with "password" excluded from the signature, though the password
                // still travels among the parameters.
                Service::RouterParams& params = router_.PendingEncodedParams();
                params = {{"userName", user}, {"password", password}, {"nickname", nick}};
                return router_.SendRequestWithExclusions(Service::kUserRegister, 0, {"password"});
            };
        Dialog::CRegisterAccountDlg::GetOrCreate(setup);
        g_debug("sign-in: registration dialog shown");
    }

    // Under the avatar picture: its left edge less 10, 2 pixels below it.
    void ShowAvatarMenu() {
        UI::Control* avatar = frame_.FindControl("avatar");
        // Without an avatar control there is no anchor, so no menu opens.
        if (!avatar) return;
        // The avatar's position is relative to the window; adding the window rect gives screen
        // coordinates. Example: a window at (100, 20) and an avatar with left 50 and bottom 60
        // open the menu at (140, 82).
        const UI::Rect window = frame_.GetWindowRect();
        const UI::Rect at = avatar->GetPos();
        Dialog::CPopAvatar::Open(frame_.GetGtkWindow(), frame_.GetHwnd(),
                                 {window.left + at.left - 10, window.top + at.bottom + 2},
                                 frame_.IsLoggedIn());
    }

    CMainFrame& frame_;
    Service::RouterClient& router_;  // the program's one router client
    // True once Install has run to its end.
    bool installed_ = false;
};

// These members are defined here, where SignInDialogs is complete, because unique_ptr's destructor
// and move assignment need the full type.
InstalledSignInDialogs::InstalledSignInDialogs() = default;
InstalledSignInDialogs::InstalledSignInDialogs(std::unique_ptr<SignInDialogs> dialogs)
    : dialogs_(std::move(dialogs)) {}
InstalledSignInDialogs::InstalledSignInDialogs(InstalledSignInDialogs&&) noexcept = default;
InstalledSignInDialogs& InstalledSignInDialogs::operator=(InstalledSignInDialogs&&) noexcept =
    default;
InstalledSignInDialogs::~InstalledSignInDialogs() = default;

InstalledSignInDialogs InstallSignInDialogs(CMainFrame& frame) {
    // Install runs before the owner is returned, so the hooks are live as soon as the caller holds
    // the result.
    auto dialogs = std::make_unique<SignInDialogs>(frame);
    dialogs->Install();
    return InstalledSignInDialogs(std::move(dialogs));
}

}  // namespace Lumoba::Frame
