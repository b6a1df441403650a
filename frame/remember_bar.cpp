/*
 * Offers to save a login that a tab reports. Install registers the login-form page command and the
 * three bar buttons. OnLoginFound parses the record and checks it with the typed-login rules, then
 * Show keeps it in offered_ and shows the bar with the user name. The OK button builds a JSON
 * account from the record's fields and applies AddAccount to the model. Cancel, close and Save all
 * end in Hide, which clears the offer and asks for a relayout.
 */
#include "frame/remember_bar.h"

#include <glib.h>
#include <json/value.h>

#include "app/typed_login.h"
#include "frame/main_frame.h"
#include "platform/protocol.h"

namespace Lumoba::Frame {

namespace P = Protocol;

namespace {

constexpr const char* kQuestionText = "是否记住此网站的账号和密码？";

}  // namespace

RememberBar::RememberBar(CMainFrame& frame, Accounts::AccountModel& model,
                         std::function<void()> relayout)
    : frame_(frame), model_(model), relayout_(std::move(relayout)) {}

RememberBar::~RememberBar() {
    for (int id : subscriptions_) frame_.RemoveNotify(id);
}

void RememberBar::Install() {
    messages_.push_back(frame_.Messages().OnPageCommand(
        P::CD_LOGIN_FORM_FOUND, [this](std::uint64_t tab, std::string_view payload) {
            return OnLoginFound(tab, payload);
        }));
    subscriptions_.push_back(frame_.OnNotify(UI::NotifyType::kClick, "rememberOkBtn",
                                             [this](UI::Notification&) { Save(); }));
    // Cancel and close share the same handler, so both simply let the offer go.
    for (const char* name : {"rememberCancelBtn", "rememberCloseBtn"})
        subscriptions_.push_back(
            frame_.OnNotify(UI::NotifyType::kClick, name, [this](UI::Notification&) { Hide(); }));
}

// It returns 0 in every case, whether the record is shown or dropped.
Platform::LRESULT RememberBar::OnLoginFound(std::uint64_t tab, std::string_view payload) {
    const auto record = App::LoginInfo::FromBytes(payload.data(), payload.size());
    if (!record) {
        g_message("remember bar: a login record of %zu bytes from tab %llu: dropped",
                  payload.size(), static_cast<unsigned long long>(tab));
        return 0;
    }
    // A record that parses but would not have been offered by the capture rules is dropped as
    // well.
    if (App::CheckTypedLogin(App::TypedLoginOf(*record)) != App::TypedLoginVerdict::Accepted) {
        g_message("remember bar: a login from tab %llu that cannot be saved: dropped",
                  static_cast<unsigned long long>(tab));
        return 0;
    }
    // The 64-bit tab id is narrowed to int for the bar's tag and the log.
    Show(*record, static_cast<int>(static_cast<std::int64_t>(tab)));
    return 0;
}

void RememberBar::Show(const App::LoginInfo& login, int tab) {
    // The offer is stored before the lookup, so Offered() holds it even when the bar control is
    // missing.
    offered_ = login;
    UI::Control* bar = frame_.FindControl("rememberPasswordLayout");
    if (!bar) return;
    // The tab id stays on the bar as its tag.
    bar->SetTag(static_cast<std::uintptr_t>(tab));
    if (UI::Control* text = frame_.FindControl("rememberPasswordText"))
        text->SetText(std::string(kQuestionText) + "  " + App::LoginInfo::GetText(login.userName));
    bar->SetVisible(true);
    g_message("remember bar: shown for tab %d", tab);
    if (relayout_) relayout_();
}

void RememberBar::Hide() {
    offered_.reset();
    if (UI::Control* bar = frame_.FindControl("rememberPasswordLayout")) bar->SetVisible(false);
    if (relayout_) relayout_();
}

void RememberBar::Save() {
    // A click on OK with nothing offered just hides the bar.
    if (!offered_) return Hide();
    const App::LoginInfo& login = *offered_;
    Json::Value account(Json::objectValue);
    account["url"] = App::LoginInfo::GetText(login.pageUrl);
    account["title"] = App::LoginInfo::GetText(login.pageTitle);
    account["pageUserId"] = App::LoginInfo::GetText(login.userNameId);
    account["pagePasswordId"] = App::LoginInfo::GetText(login.passWdId);
    account["userName"] = App::LoginInfo::GetText(login.userName);
    account["password"] = App::LoginInfo::GetText(login.passWd);
    // The account is added as id 0 with all six fields taken as text from the record.
    const bool added = model_.Apply(Accounts::Operation::AddAccount, 0, account);
    g_message("remember bar: the account was %s", added ? "added" : "not added");
    // The bar hides whether or not the model took the account.
    Hide();
}

}  // namespace Lumoba::Frame
