/*
 * Runs the account registration dialog. Each field is checked when it loses the focus, and an
 * error bit in errors_ for any refused field blocks Register. Account and nickname checks wait for
 * the service; its answers, and the register reply, are sent as messages to the open dialog's bus
 * window and handled in OnBusMessage. A successful reply shows a box and hands the new account and
 * password to the sign-in dialog. g_instance and g_open point to the one open dialog and are
 * cleared when its window goes or the object is destroyed.
 */
#include "dialogs/c_register_account_dlg.h"

#include <glib.h>

#include "dialogs/sign_in_rules.h"
#include "platform/json_text.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/markup.h"
#include "ui/option.h"

namespace Lumoba::Dialog {

namespace P = Protocol;
using Platform::LPARAM;
using Platform::LRESULT;
using Platform::UINT;
using Platform::WPARAM;

namespace {

// Set only in InitWindow, so Instance finds no dialog whose layout failed to load.
CRegisterAccountDlg* g_instance = nullptr;
bool g_open = false;

// Label colours: hints grey, good results and checks in flight green. Errors use
// the label's disabled colour from the skin.
constexpr const char* kHintColour = "#FF666666";
constexpr const char* kGoodColour = "#FF008000";

// The agreement page, as the main window's message 0x50A takes it.
constexpr char16_t kProtocolAddress[] = u"lumoba://protocol";

}  // namespace

CRegisterAccountDlg::CRegisterAccountDlg(RegisterDlgSetup setup)
    : setup_(std::move(setup)),
      bus_(std::make_unique<DialogBusWindow>(
          [this](Platform::HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
              // Every bus message goes to OnBusMessage, which ignores it once the window is gone.
              return OnBusMessage(msg, wParam, lParam);
          })) {}

CRegisterAccountDlg::~CRegisterAccountDlg() {
    // The bus window goes first, so its callback, which uses this, cannot run during the rest of
    // the destruction.
    bus_.reset();
    if (g_instance == this) {
        g_instance = nullptr;
        g_open = false;
    }
}

CRegisterAccountDlg& CRegisterAccountDlg::GetOrCreate(const RegisterDlgSetup& setup) {
    // A second request shows the open dialog again and ignores the new setup.
    if (CRegisterAccountDlg* open = Instance()) {
        open->ShowWindow(true);
        return *open;
    }
    auto owned = std::unique_ptr<CRegisterAccountDlg>(new CRegisterAccountDlg(setup));
    owned->Create(setup.ownerWindow, "注册账号", UI::WindowKind::Dialog);
    owned->CenterWindow();
    // Released only after Create and CenterWindow succeed; if either throws, unique_ptr frees the
    // object.
    CRegisterAccountDlg* dlg = owned.release();
    dlg->ShowWindow(true);
    return *dlg;
}

CRegisterAccountDlg* CRegisterAccountDlg::Instance() {
    // Also refuses a dialog whose object still exists after its window has gone.
    return g_open && g_instance && !g_instance->IsGone() ? g_instance : nullptr;
}

bool CRegisterAccountDlg::DeliverNameCheck(P::NameCheck which, P::NameCheckResult result) {
    CRegisterAccountDlg* dlg = Instance();
    if (!dlg) return false;
    // SendMessage waits for the handler, so the label is updated before this returns true.
    Platform::SendMessage(dlg->GetHwnd(), P::WM_LUMOBA_NAME_CHECKED, which, result);
    return true;
}

bool CRegisterAccountDlg::DeliverRegisterReply(const std::string& json) {
    CRegisterAccountDlg* dlg = Instance();
    if (!dlg) return false;
    // The reply text travels as copy data under CD_REGISTER_REPLY; OnBusMessage copies it out.
    Platform::SendCopyData(dlg->GetHwnd(), P::CD_REGISTER_REPLY, 0, json);
    return true;
}

void CRegisterAccountDlg::InitWindow() {
    userName_ = &RequireControl<UI::Edit>("userNameEdit");
    password1_ = &RequireControl<UI::Edit>("password1Edit");
    password2_ = &RequireControl<UI::Edit>("password2Edit");
    nickName_ = &RequireControl<UI::Edit>("nickNameEdit");
    agree_ = &RequireControl<UI::Option>("agreeOption");
    RequireControl("registerBtn");
    labelAccount_ = &RequireControl<UI::Label>("label_account");
    labelPassword1_ = &RequireControl<UI::Label>("label_password1");
    labelPassword2_ = &RequireControl<UI::Label>("label_password2");
    labelNickName_ = &RequireControl<UI::Label>("label_nickname");
    g_instance = this;
    g_open = true;
}

void CRegisterAccountDlg::OnWindowGone() {
    bus_->Close();
    if (g_instance == this) {
        g_instance = nullptr;
        g_open = false;
    }
    // The controls belong to the window that is gone. Register and OnBusMessage return early on
    // IsGone before they would use these pointers.
    userName_ = password1_ = password2_ = nickName_ = nullptr;
    agree_ = nullptr;
    labelAccount_ = labelPassword1_ = labelPassword2_ = labelNickName_ = nullptr;
}

void CRegisterAccountDlg::SetLabel(UI::Label* label, const std::string& text, bool good,
                                   const char* colour) {
    label->SetText(text);
    // Errors show through the disabled state, which the skin colours. The colour attribute is set
    // only for good texts.
    label->SetEnabled(good);
    g_debug("registration: %s says \"%s\"", label->GetName().c_str(), text.c_str());
    if (good && colour) label->SetAttribute("textcolor", colour);
}

void CRegisterAccountDlg::ShowHint(UI::Control* field) {
    if (field == userName_) SetLabel(labelAccount_, kHintAccount, true, kHintColour);
    if (field == password1_) SetLabel(labelPassword1_, kHintPassword1, true, kHintColour);
    if (field == password2_) SetLabel(labelPassword2_, kHintPassword2, true, kHintColour);
    if (field == nickName_) SetLabel(labelNickName_, kHintNickName, true, kHintColour);
}

void CRegisterAccountDlg::ValidateAccount() {
    // The bit is set first and cleared only by a "free" answer in OnNameChecked, so both a local
    // problem and a pending check block Register.
    SetBit(kBadAccount, true);
    const std::string account = userName_->GetText();
    if (auto problem = RegisterAccountProblem(account)) {
        SetLabel(labelAccount_, problem->text, false, nullptr);
        return;
    }
    SetLabel(labelAccount_, "正在验证用户名...", true, kGoodColour);
    const auto& check = setup_.requests.checkUserName;
    // No checker, or one that could not send, counts as an unanswered check at once: the label
    // says it could not verify, and the bit stays set.
    if (!check || !check(account)) OnNameChecked(P::kNameCheckAccount, P::kNameUnknown);
}

bool CRegisterAccountDlg::ValidatePassword1() {
    const FieldCheck result = CheckFirstPassword(password1_->GetText());
    // Password bits follow the local result right away, since no service is asked.
    SetBit(kBadPassword1, !result.good);
    SetLabel(labelPassword1_, result.text, result.good, kGoodColour);
    return result.good;
}

bool CRegisterAccountDlg::ValidatePassword2() {
    const FieldCheck result = CheckSecondPassword(password1_->GetText(), password2_->GetText());
    SetBit(kBadPassword2, !result.good);
    SetLabel(labelPassword2_, result.text, result.good, kGoodColour);
    return result.good;
}

void CRegisterAccountDlg::ValidateNickName() {
    SetBit(kBadNickName, true);
    const std::string nick = nickName_->GetText();
    if (auto problem = RegisterNickNameProblem(nick)) {
        SetLabel(labelNickName_, problem->text, false, nullptr);
        return;
    }
    SetLabel(labelNickName_, "正在验证昵称...", true, kGoodColour);
    const auto& check = setup_.requests.checkNickName;
    if (!check || !check(nick)) OnNameChecked(P::kNameCheckNickName, P::kNameUnknown);
}

bool CRegisterAccountDlg::Validate(UI::Control* field) {
    if (field == userName_) ValidateAccount();
    if (field == password1_) return ValidatePassword1();
    if (field == password2_) return ValidatePassword2();
    if (field == nickName_) ValidateNickName();
    // Account and nickname results arrive later, so only the password fields return true here;
    // Return in the name fields never registers.
    return false;
}

void CRegisterAccountDlg::Notify(UI::Notification& n) {
    // While the window closes, fields lose the focus and would start checks; returning here
    // prevents that.
    if (IsGoing()) return;  // leaving a field as the window goes checks nothing
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == UI::NotifyType::kSetFocus) {
        ShowHint(n.sender);
    } else if (n.type == UI::NotifyType::kKillFocus) {
        Validate(n.sender);
    } else if (n.type == UI::NotifyType::kReturn) {
        if (Validate(n.sender)) Register();
    } else if (n.type == UI::NotifyType::kClick) {
        if (name == "registerBtn") {
            Register();
        } else if (name == "cancelBtn" || name == "closeBtn") {
            Close(0);
        } else if (name == "protocolBtn") {
            // kProtocolAddress is a static array, so the pointer stays valid while the owner
            // handles the message.
            Platform::SendMessage(setup_.ownerHwnd, P::WM_LUMOBA_OPEN_TEXT_ADDRESS,
                                  reinterpret_cast<WPARAM>(kProtocolAddress), 0);
        }
    }
}

void CRegisterAccountDlg::Register() {
    if (IsGone()) return;
    if (errors_ != 0) {
        // Password errors come only from local checks, which asking again would not clear. Name
        // errors are asked again; if the answer comes back synchronously it may clear the bits
        // before the second test, and otherwise Register stops here.
        if (errors_ & (kBadPassword1 | kBadPassword2)) return;
        if (errors_ & kBadAccount) ValidateAccount();
        if (errors_ & kBadNickName) ValidateNickName();
        if (errors_ != 0) return;
    }
    if (!agree_->IsSelected()) {
        Box(0, GreyText("请确认您认可协议内容！"), 0);
        return;
    }
    const auto& send = setup_.requests.registerAccount;
    // The reply arrives later through DeliverRegisterReply; nothing here waits for it.
    if (!send || !send(userName_->GetText(), password1_->GetText(), nickName_->GetText()))
        g_warning("registration: the request could not be sent");
}

LRESULT CRegisterAccountDlg::OnBusMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsGone()) return 0;
    if (msg == P::WM_LUMOBA_NAME_CHECKED) {
        OnNameChecked(wParam, lParam);
    } else if (msg == Platform::WM_COPYDATA && wParam == P::CD_REGISTER_REPLY) {
        const auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(lParam);
        // A missing struct, or a non-zero size with no data, is dropped; zero bytes give an empty
        // text.
        if (!cds || (cds->cbData > 0 && !cds->lpData)) return 0;
        const std::string json(static_cast<const char*>(cds->lpData), cds->cbData);
        // The sender is released before the reply is handled, because handling it may show a modal
        // box.
        Platform::ReplyMessage(0);
        OnRegisterReply(json);
    }
    return 0;
}

void CRegisterAccountDlg::OnNameChecked(WPARAM which, LPARAM result) {
    // A check the service did not answer leaves the field refused: it is asked
    // again when the field is left or "注册" is pressed.
    if (which == P::kNameCheckAccount) {
        // Only kNameFree clears the bit; taken and any other result keep the field refused.
        SetBit(kBadAccount, result != P::kNameFree);
        if (result == P::kNameTaken) {
            SetLabel(labelAccount_, "已有该账号名, 请重新输入账号", false, nullptr);
        } else if (result == P::kNameFree) {
            SetLabel(labelAccount_, "恭喜你， 该账号名可用", true, kGoodColour);
        } else {
            SetLabel(labelAccount_, "无法验证账号名，请稍后重试", false, nullptr);
        }
    } else if (which == P::kNameCheckNickName) {
        SetBit(kBadNickName, result != P::kNameFree);
        if (result == P::kNameTaken) {
            SetLabel(labelNickName_, "已有该昵称, 请重新输入昵称", false, nullptr);
        } else if (result == P::kNameFree) {
            SetLabel(labelNickName_, "恭喜你， 该昵称可用", true, kGoodColour);
        } else {
            SetLabel(labelNickName_, "无法验证昵称，请稍后重试", false, nullptr);
        }
    }
}

void CRegisterAccountDlg::OnRegisterReply(const std::string& json) {
    const auto reply = Platform::ParseJson(json);
    // A reply without a string nickName is dropped, and the dialog stays open.
    if (!reply || !reply->isObject() || !(*reply)["nickName"].isString()) return;
    // The account and password are read here, before the box and the sign-in; the dialog closes
    // afterwards.
    const std::string account = userName_->GetText();
    const std::string password = password1_->GetText();
    g_debug("registration: account %s registered", account.c_str());
    const std::string text = "<c #666666>恭喜您！<n>成功注册：<b>" +
                             UI::MarkupLiteral((*reply)["nickName"].asString()) + "</b></c>";
    // If Box returns false, the dialog stays open and no sign-in is started.
    if (!Box(0, text, 0)) return;
    Nested([&] { CLoginInDlg::SignInWithNewAccount(setup_.login, account, password); });
    Close(0);
}

}  // namespace Lumoba::Dialog
