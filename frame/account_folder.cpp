#include "frame/account_folder.h"

#include <glib.h>

#include <map>
#include <string>

#include "accounts/favorites_list.h"
#include "frame/core_main_frame.h"
#include "frame/main_frame.h"
#include "platform/payload_text.h"
#include "platform/protocol.h"
#include "service/router_method.h"

namespace Lumoba::Frame {

namespace P = Protocol;

namespace {

// The calls that carry a change of the account tree; their replies are matched
// to the change by its request id.
constexpr int kChangeMethods[] = {Service::kAccountSave,        Service::kAccountUpdate,
                                  Service::kAccountDelete,      Service::kAccountGroupSave,
                                  Service::kAccountGroupUpdate, Service::kAccountGroupDelete};

}  // namespace

AccountFolder::AccountFolder(CMainFrame& frame, std::filesystem::path file)
    : frame_(frame), model_(std::move(file)) {
    model_.SetChangeSink([this](int index, std::int32_t request, const Json::Value& record) {
        // Signed out nothing is sent: the change stays pending in the local copy.
        if (!frame_.IsLoggedIn()) return false;
        if (frame_.Router().SendJsonRequest(record, index, request)) return true;
        g_warning("accounts: change %d (request %d) was not sent", index, request);
        return false;
    });
}

AccountFolder::~AccountFolder() {
    model_.SetView(nullptr);
    favorites_.reset();
    panel_.reset();
    if (!installed_) return;
    frame_.Hooks().accountsSignedOut = nullptr;
    frame_.Replies().RegisterHandler(Service::kAccountGet, nullptr);
    for (int index : kChangeMethods) frame_.Replies().RegisterHandler(index, nullptr);
}

namespace {

// An account's page in a new tab of the left strip; the credentials reach its
// browser process through the private channel, never its command line.
bool OpenAccountTab(const Json::Value& record) {
    Core_MainFrame* tabs = Core_MainFrame::Instance();
    if (!tabs) return false;
    std::map<std::string, std::string> credentials;
    for (const char* key : {"url", "userName", "password", "pageUserId", "pagePasswordId"}) {
        const Json::Value& v = record[key];
        credentials[key] = v.isString() ? v.asString() : std::string();
    }
    return tabs->AddAccountTab(std::move(credentials));
}

}  // namespace

void AccountFolder::Install(AccountPanelActions actions, FavoritesActions favoritesActions) {
    if (frame_.IsCreated()) {
        if (!actions.openAccount) actions.openAccount = OpenAccountTab;
        if (!actions.showLogin)
            actions.showLogin = [this] {
                frame_.HandleCustomMessage(Protocol::WM_LUMOBA_SHOW_LOGIN, 0, 0);
            };
        if (!actions.signedIn) actions.signedIn = [this] { return frame_.IsLoggedIn(); };
        panel_ = std::make_unique<AccountFolderPanel>(frame_, frame_.GetHwnd(), model_,
                                                      model_.File().parent_path() / "icon",
                                                      std::move(actions));
        model_.SetView(panel_.get());
        if (!favoritesActions.openAddress)
            favoritesActions.openAddress = [this](const std::string& url) {
                if (frame_.Hooks().openAddress) frame_.Hooks().openAddress(url, -1);
            };
        const std::filesystem::path data = model_.File().parent_path();
        favorites_ =
            std::make_unique<FavoritesFolder>(frame_, data / Accounts::kFavoritesFolderName,
                                              data / "icon", std::move(favoritesActions));
        favorites_->Rebuild();
    }
    model_.LoadAccountList();
    messages_.push_back(frame_.Messages().OnPageCommand(
        P::CD_ACCOUNT_CHANGE, [this](std::uint64_t dwData, std::string_view payload) {
            model_.Apply(dwData, Platform::PayloadText(payload));
            return Platform::LRESULT{0};
        }));
    // The sender waits for the answer: 1 when the favourite was written.
    messages_.push_back(frame_.Messages().OnPageCommand(
        P::CD_ADD_FAVOURITE, [this](std::uint64_t, std::string_view payload) {
            return favorites_ ? favorites_->OnAddFavouriteRecord(payload) : Platform::LRESULT{0};
        }));
    frame_.Replies().RegisterHandler(Service::kAccountGet,
                                     [this](std::int32_t, const Json::Value& reply) {
                                         if (!frame_.IsLoggedIn()) return;
                                         model_.OnAccountTreeReply(reply);
                                         if (panel_) panel_->SignedInChanged();
                                     });
    for (int index : kChangeMethods) {
        frame_.Replies().RegisterHandler(index,
                                         [this](std::int32_t request, const Json::Value& reply) {
                                             model_.OnReply(request, reply);
                                         });
    }
    // Signed out: the list is the local copy all along (what the service has not
    // confirmed stays pending in it); only the panel's views change.
    frame_.Hooks().accountsSignedOut = [this] {
        model_.SignedOut();
        if (panel_) panel_->SignedInChanged();
    };
    installed_ = true;
}

}  // namespace Lumoba::Frame
