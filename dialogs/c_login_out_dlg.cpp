/*
 * Runs the sign-out question. GetOrCreate makes the single dialog or shows the open one again. OK
 * passes kLogoutScript and the dialog's bus window handle to the owner as copy-data, and the
 * answer comes back on that bus window through OnBusMessage. A file-level pointer tracks the open
 * dialog and is cleared both when the window ends and when the object is destroyed, so Instance
 * never returns a dialog that is waiting to be deleted. The dialog closes on the answer, on Cancel
 * or close, or when the answer timer fires.
 */
#include "dialogs/c_login_out_dlg.h"

#include <glib.h>
#include <json/value.h>

#include "platform/json_text.h"
#include "platform/protocol.h"
#include "ui/tab_layout.h"

namespace Lumoba::Dialog {

namespace P = Protocol;

namespace {

CLoginOutDlg* g_instance = nullptr;

// The timer (on okBtn) that ends the wait for the sign-in browser's answer.
constexpr std::uint64_t kAnswerTimer = 5;

}  // namespace

// The bus window exists from construction, and its callback captures this, so the destructor drops
// it first. The pointer is set here, before Create, so Instance already sees a dialog that is
// still being made.
CLoginOutDlg::CLoginOutDlg(Platform::HWND ownerHwnd, unsigned answerTimeoutMs)
    : ownerHwnd_(ownerHwnd),
      answerTimeoutMs_(answerTimeoutMs),
      bus_(std::make_unique<DialogBusWindow>(
          [this](Platform::HWND, Platform::UINT msg, Platform::WPARAM, Platform::LPARAM lParam) {
              return OnBusMessage(msg, lParam);
          })) {
    g_instance = this;
}

CLoginOutDlg::~CLoginOutDlg() {
    bus_.reset();
    if (g_instance == this) g_instance = nullptr;
}

CLoginOutDlg& CLoginOutDlg::GetOrCreate(GtkWindow* ownerWindow, Platform::HWND ownerHwnd,
                                        unsigned answerTimeoutMs) {
    if (CLoginOutDlg* open = Instance()) {
        open->ShowWindow(true);
        return *open;
    }
    // The unique_ptr owns the dialog until Create and CenterWindow return. If either throws, the
    // dialog is deleted and its destructor clears the pointer.
    auto owned = std::unique_ptr<CLoginOutDlg>(new CLoginOutDlg(ownerHwnd, answerTimeoutMs));
    owned->Create(ownerWindow, "注销", UI::WindowKind::Dialog);
    owned->CenterWindow();
    CLoginOutDlg* dlg = owned.release();
    dlg->ShowWindow(true);
    return *dlg;
}

CLoginOutDlg* CLoginOutDlg::Instance() {
    return g_instance && !g_instance->IsGone() ? g_instance : nullptr;
}

void CLoginOutDlg::InitWindow() {
    RequireControl("text");
    RequireControl<UI::TabLayout>("switch");
    RequireControl("okBtn");
    // The question offers Cancel beside OK.
    RequireControl("cancelBtn").SetVisible(true);
}

void CLoginOutDlg::OnWindowGone() {
    bus_->Close();
    if (g_instance == this) g_instance = nullptr;
}

void CLoginOutDlg::Notify(UI::Notification& n) {
    if (IsGone()) return;
    const std::string name = n.sender ? n.sender->GetName() : std::string();
    if (n.type == UI::NotifyType::kWindowInit) {
        RequireControl<UI::TabLayout>("switch").SelectItem(0);
        RequireControl<UI::TabLayout>("switchBtn").SelectItem(1);
        RequireControl("text").SetText(GreyText("您确定要注销本次登录?"));
        RequireControl("okBtn").SetFocus();
    } else if (n.type == UI::NotifyType::kClick) {
        if (name == "cancelBtn" || name == "closeBtn") {
            Close(0);
        } else if (name == "okBtn") {
            SendRequest();
        }
    } else if (n.type == UI::NotifyType::kTimer && n.wParam == kAnswerTimer) {
        Close(0);
    }
}

void CLoginOutDlg::SendRequest() {
    // A second OK click, or any later call, sends nothing more.
    if (sent_) return;  // one request per dialog
    sent_ = true;
    Json::Value request(Json::objectValue);
    request["jsCode"] = kLogoutScript;
    // The handle is sent as a number, and the sign-in browser sends its 0x513 answer back to it.
    request["hwnd"] = Json::UInt64(GetHwnd());
    const std::string text = Platform::CompactJson(request);
    UI::Control& ok = RequireControl("okBtn");
    ok.SetEnabled(false);
    // Nobody may answer (the home tab is gone, nobody is signed in): the dialog
    // then closes after a while instead of staying open for good.
    SetTimer(&ok, kAnswerTimer, answerTimeoutMs_);
    Nested([&] { Platform::SendCopyData(ownerHwnd_, P::CD_RELAY_LOGGED_IN, 0, text); });
}

Platform::LRESULT CLoginOutDlg::OnBusMessage(Platform::UINT msg, Platform::LPARAM lParam) {
    if (IsGone() || msg != P::WM_LUMOBA_LOGIN_REQUEST_DONE) return 0;
    // Answers the sender at once, so the sign-in browser is not held while a message box is open
    // below.
    Platform::ReplyMessage(0);
    g_debug("logout dialog: request %s", lParam != 0 ? "carried out" : "refused");
    // A refusal (lParam 0) is shown in a box, and the dialog then closes only when Box returns
    // true. A positive answer closes it straight away.
    if (lParam == 0 && !Box(2, GreyText("不能执行注销操作"), 0)) return 0;
    Close(0);
    return 0;
}

}  // namespace Lumoba::Dialog
