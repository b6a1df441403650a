#include "dialogs/c_login_in_dlg.h"

#include <glib.h>
#include <json/value.h>

#include "dialogs/c_comb_element.h"
#include "dialogs/sign_in_rules.h"
#include "platform/json_text.h"
#include "platform/protocol.h"
#include "stores/users_property_tree_mgr.h"
#include "ui/attribute_value.h"
#include "ui/edit.h"
#include "ui/list.h"
#include "ui/option.h"

namespace Lumoba::Dialog {

namespace P = Protocol;
using Platform::LPARAM;
using Platform::LRESULT;
using Platform::UINT;
using Platform::WPARAM;

namespace {

CLoginInDlg* g_instance = nullptr;
bool g_loginReady = false;

// The timer of loginBtn that ends the wait for the result.
constexpr std::uint64_t kResultTimer = 1;

const std::string* SavedPassword(const Utils::SettingsTable& table, const std::string& account) {
    const auto it = table.find(account);
    return it == table.end() ? nullptr : std::get_if<std::string>(&it->second);
}

}  // namespace

CLoginInDlg::CLoginInDlg(const LoginDlgSetup& setup)
    : setup_(setup),
      users_(std::make_unique<Utils::CUsersPropertyTreeMgr>(
          setup.usersFile.empty() ? Utils::UsersFilePath() : setup.usersFile)),
      bus_(std::make_unique<DialogBusWindow>(
          [this](Platform::HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
              return OnBusMessage(msg, wParam, lParam);
          })) {
    g_instance = this;
}

CLoginInDlg::~CLoginInDlg() {
    bus_.reset();
    if (g_instance == this) {
        g_instance = nullptr;
        g_loginReady = false;
    }
    users_.reset();  // writes users.xml
}

CLoginInDlg& CLoginInDlg::GetOrCreate(const LoginDlgSetup& setup) {
    if (g_instance && !g_instance->IsGone()) {
        g_instance->ShowWindow(true);
        return *g_instance;
    }
    // Owned here until it is made: from then on it deletes itself when its
    // window ends.
    auto owned = std::unique_ptr<CLoginInDlg>(new CLoginInDlg(setup));
    owned->Create(setup.ownerWindow, "登录", UI::WindowKind::Dialog);
    CLoginInDlg* dlg = owned.release();
    dlg->ShowWindow(true);
    return *dlg;
}

CLoginInDlg* CLoginInDlg::Instance() {
    return g_instance && !g_instance->IsGone() ? g_instance : nullptr;
}

bool CLoginInDlg::IsLoginReady() { return Instance() && g_loginReady; }

bool CLoginInDlg::DeliverLoginResult(bool success) {
    if (!IsLoginReady()) return false;
    Platform::SendMessage(g_instance->GetHwnd(), P::WM_LUMOBA_LOGIN_WAIT_DONE, 0, success ? 1 : 0);
    return true;
}

std::map<std::string, std::string>& CLoginInDlg::PendingLogins() {
    static std::map<std::string, std::string> pending;
    return pending;
}

void CLoginInDlg::SignInWithNewAccount(const LoginDlgSetup& setup, const std::string& account,
                                       const std::string& password) {
    CLoginInDlg& dlg = GetOrCreate(setup);
    // The pair is saved when the service accepts it (the ticked remember option).
    dlg.accountEdit_->SetText(account);
    dlg.passwordEdit_->SetText(password);
    dlg.rememberPassword_->Selected(true, false);
    dlg.loginBtn_->SetEnabled(true);
    dlg.RequestLogin();
}

UI::Control* CLoginInDlg::CreateControl(std::string_view className) {
    if (UI::EqualsNoCase(className, "CombElement")) return new CCombElement("");
    return nullptr;
}

void CLoginInDlg::InitWindow() {
    accountEdit_ = &RequireControl<UI::Edit>("accountEdit");
    passwordEdit_ = &RequireControl<UI::Edit>("passwordEdit");
    accountCombo_ = &RequireControl<UI::List>("accountCombo");
    rememberPassword_ = &RequireControl<UI::Option>("rememberPassword");
    autoLogin_ = &RequireControl<UI::Option>("autoLogin");
    loginBtn_ = &RequireControl("loginBtn");
    FillAccountList();
    CenterWindow();
    auto& pending = PendingLogins();
    const auto& u = *users_;
    if (!pending.empty()) {
        accountEdit_->SetText(pending.begin()->first);
    } else if (!u.autoLoginUserName.empty() && !u.autoLoginPassword.empty()) {
        autoLogin_->Selected(true, false);
        rememberPassword_->Selected(true, false);
        accountEdit_->SetText(u.autoLoginUserName);
        passwordEdit_->SetText(u.autoLoginPassword);
    } else if (!u.lastLoginUserName.empty()) {
        accountEdit_->SetText(u.lastLoginUserName);
        passwordEdit_->SetText(u.lastLoginPassword);
        rememberPassword_->Selected(!u.lastLoginPassword.empty(), false);
    }
}

void CLoginInDlg::FillAccountList() {
    accountCombo_->RemoveAll();
    for (const auto& [account, value] : users_->Table())
        accountCombo_->Add(new CCombElement(account));
}

void CLoginInDlg::ShowAccountList(bool show) {
    if (show == accountCombo_->IsOwnVisible()) return;
    accountCombo_->SetVisible(show);
    // The password field is a native entry that would cover the list.
    passwordEdit_->SetVisible(!show);
    if (!show) accountEdit_->SetFocus();  // the list's "comboWndDestroy"
}

void CLoginInDlg::OnWindowGone() {
    bus_->Close();
    // Written as the window ends, not later with the object: a dialog opened
    // right after this one must read what this one saved.
    users_.reset();
    if (g_instance == this) g_loginReady = false;
    accountEdit_ = passwordEdit_ = nullptr;
    accountCombo_ = nullptr;
    rememberPassword_ = autoLogin_ = nullptr;
    loginBtn_ = nullptr;
}

void CLoginInDlg::Notify(UI::Notification& n) {
    if (IsGone()) return;
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == UI::NotifyType::kWindowInit) {
        accountEdit_->SetFocus();
        g_loginReady = true;
    } else if (n.type == UI::NotifyType::kClick) {
        // A click elsewhere closes the saved-account list, as leaving a drop-down does.
        if (name != "accountDrop" && name != "delete") ShowAccountList(false);
        if (name == "closeBtn") {
            PendingLogins().clear();
            Close(0);
        } else if (name == "loginBtn") {
            RequestLogin();
        } else if (name == "registerBtn") {
            Platform::SendMessage(setup_.ownerHwnd, P::WM_LUMOBA_SHOW_REGISTER, 0, 0);
            Close(0);
        } else if (name == "delete") {
            OnDeleteRow(n.sender);
        } else if (name == "accountDrop") {
            ShowAccountList(!accountCombo_->IsOwnVisible());
        }
    } else if (n.type == UI::NotifyType::kReturn) {
        // Enter asks as the button does, and not while the button waits.
        if (loginBtn_->IsEnabled()) RequestLogin();
    } else if (n.type == UI::NotifyType::kTimer) {
        if (n.sender == loginBtn_ && n.wParam == kResultTimer) OnTimeout();
    } else if (n.type == UI::NotifyType::kItemSelect || n.type == UI::NotifyType::kItemClick) {
        OnItemChosen(n);
    } else if (n.type == UI::NotifyType::kTextChanged) {
        KillTimer(loginBtn_, kResultTimer);
        loginBtn_->SetEnabled(true);
    } else if (n.type == UI::NotifyType::kSelectChanged && g_loginReady) {
        if (n.sender == autoLogin_ && autoLogin_->IsSelected()) {
            rememberPassword_->Selected(true, false);
        } else if (n.sender == rememberPassword_ && !rememberPassword_->IsSelected()) {
            autoLogin_->Selected(false, false);
        }
    }
}

void CLoginInDlg::RequestLogin() {
    if (IsGone()) return;
    const std::string account = accountEdit_->GetText();
    const std::string password = passwordEdit_->GetText();
    std::optional<std::string> problem = LoginAccountProblem(account);
    if (!problem) problem = LoginPasswordProblem(password);
    if (problem) {
        UI::Control* focus = GetFocus();
        if (Box(0, GreyText(*problem), 0) && focus) SetFocus(focus);
        return;
    }
    auto& pending = PendingLogins();
    pending.clear();
    pending[account] = "";
    if (!rememberPassword_->IsSelected()) {
        users_->lastLoginUserName = account;
        users_->lastLoginPassword.clear();
        RemoveSavedAccount(account);
    }
    Json::Value request(Json::objectValue);
    request["userName"] = account;
    request["password"] = password;
    request["hwnd"] = Json::UInt64(GetHwnd());
    // The wait is bounded from here: without any answer (no home tab, a relay
    // refused) the time-out gives the button back. An answer restarts it. The
    // answers may come while the send below still runs.
    loginBtn_->SetEnabled(false);
    SetTimer(loginBtn_, kResultTimer, setup_.resultTimeoutMs);
    // The main window relays the request to the home tab's process.
    const std::string text = Platform::CompactJson(request);
    g_debug("login dialog: sign-in request for %s sent", account.c_str());
    Nested([&] { Platform::SendCopyData(setup_.ownerHwnd, P::CD_RELAY_LOGGED_OUT, 0, text); });
}

LRESULT CLoginInDlg::OnBusMessage(UINT msg, WPARAM, LPARAM lParam) {
    if (IsGone()) return 0;
    if (msg == P::WM_LUMOBA_LOGIN_REQUEST_DONE) {
        Platform::ReplyMessage(0);  // the sign-in browser does not wait for the dialog
        OnRequestDone(lParam != 0);
    } else if (msg == P::WM_LUMOBA_LOGIN_WAIT_DONE) {
        OnLoginResult(lParam != 0);
    }
    return 0;
}

void CLoginInDlg::OnRequestDone(bool accepted) {
    if (accepted) {
        SetTimer(loginBtn_, kResultTimer, setup_.resultTimeoutMs);
    } else {
        KillTimer(loginBtn_, kResultTimer);
        Box(2, GreyText("不能执行登陆操作"), 0);
    }
}

void CLoginInDlg::OnTimeout() {
    KillTimer(loginBtn_, kResultTimer);
    loginBtn_->SetEnabled(true);
    Box(0, GreyText("登陆超时，请重新登陆"), 0);
}

void CLoginInDlg::OnLoginResult(bool success) {
    KillTimer(loginBtn_, kResultTimer);
    g_debug("login dialog: sign-in %s", success ? "succeeded" : "refused");
    const std::string account = accountEdit_->GetText();
    const std::string password = passwordEdit_->GetText();
    auto& u = *users_;
    // Only a password the service accepted becomes the automatic login: a refused
    // one would fail again at every start. A refusal also ends the automatic login
    // of that account, as it leaves the saved list.
    if (success && autoLogin_->IsSelected()) {
        u.autoLoginUserName = account;
        u.autoLoginPassword = password;
    } else if (success || u.autoLoginUserName == account) {
        u.autoLoginUserName.clear();
        u.autoLoginPassword.clear();
    }
    if (success) {
        if (rememberPassword_->IsSelected()) {
            u.Table()[account] = password;
            u.lastLoginUserName = account;
            u.lastLoginPassword = password;
        }
        Close(0);
    } else {
        // A refused password is not kept; the user may correct it and try again.
        RemoveSavedAccount(account);
        loginBtn_->SetEnabled(true);
    }
}

void CLoginInDlg::RemoveSavedAccount(const std::string& account) {
    users_->Table().erase(account);
    for (int i = accountCombo_->GetCount() - 1; i >= 0; --i) {
        auto* row = dynamic_cast<CCombElement*>(accountCombo_->GetItemAt(i));
        if (row && row->GetAccount() == account) accountCombo_->RemoveAt(i);
    }
}

void CLoginInDlg::OnDeleteRow(UI::Control* button) {
    CCombElement* row = nullptr;
    for (UI::Control* c = button; c && !row; c = c->GetParent())
        row = static_cast<CCombElement*>(c->GetInterface("CombElement"));
    if (!row) return;
    // The row may be gone after the question (a refused sign-in removes it): keep
    // its account, not the row.
    const std::string account = row->GetAccount();
    int result = 0;
    if (!Box(1, GreyText("从列表中删除此帐号"), 1, &result)) return;
    if (result == 1) return;
    accountEdit_->SetFocus();
    RemoveSavedAccount(account);
    auto& u = *users_;
    if (!u.autoLoginUserName.empty() && !u.autoLoginPassword.empty() &&
        u.autoLoginUserName == account) {
        u.autoLoginUserName.clear();
        u.autoLoginPassword.clear();
    }
    if (!u.lastLoginUserName.empty() && u.lastLoginUserName == account) {
        u.lastLoginUserName.clear();
        u.lastLoginPassword.clear();
    }
}

void CLoginInDlg::OnItemChosen(UI::Notification& n) {
    loginBtn_->SetEnabled(true);
    const bool fromList =
        n.sender == accountCombo_ || (n.sender && n.sender->GetParent() == accountCombo_);
    if (!fromList) return;
    const int sel = accountCombo_->GetCurSel();
    auto* row = sel >= 0 ? dynamic_cast<CCombElement*>(accountCombo_->GetItemAt(sel)) : nullptr;
    if (row) {
        const std::string account = row->GetAccount();
        accountEdit_->SetText(account);
        if (const std::string* saved = SavedPassword(users_->Table(), account))
            passwordEdit_->SetText(*saved);
    }
    if (n.type == UI::NotifyType::kItemClick) ShowAccountList(false);
}

}  // namespace Lumoba::Dialog
