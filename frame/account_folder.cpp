#include "frame/account_folder.h"

#include <glib.h>

#include "frame/main_frame.h"
#include "platform/payload_text.h"
#include "platform/protocol.h"
#include "service/router_method.h"

namespace Lumoba::Frame {

namespace P = Protocol;

AccountFolder::AccountFolder(CMainFrame& frame, std::filesystem::path file)
    : frame_(frame), model_(std::move(file)) {
    model_.SetChangeSink([this](int index, int tag, const Json::Value& record) {
        // Signed out, the router drops the request: the change stays local.
        if (frame_.IsLoggedIn() && !frame_.Router().SendJsonRequest(record, index, tag))
            g_warning("accounts: change %d of entry %d was not sent", index, tag);
    });
}

AccountFolder::~AccountFolder() {
    if (!installed_) return;
    frame_.Hooks().accountsSignedOut = nullptr;
    for (int index : {Service::kAccountGet, Service::kAccountSave, Service::kAccountGroupSave})
        frame_.Replies().RegisterHandler(index, nullptr);
}

void AccountFolder::Install() {
    model_.LoadAccountList();
    messages_.push_back(frame_.Messages().OnPageCommand(
        P::CD_ACCOUNT_CHANGE, [this](std::uint64_t dwData, std::string_view payload) {
            model_.Apply(dwData, Platform::PayloadText(payload));
            return Platform::LRESULT{0};
        }));
    frame_.Replies().RegisterHandler(Service::kAccountGet,
                                     [this](std::int32_t, const Json::Value& reply) {
                                         if (frame_.IsLoggedIn()) model_.OnAccountTreeReply(reply);
                                     });
    for (int index : {Service::kAccountSave, Service::kAccountGroupSave}) {
        frame_.Replies().RegisterHandler(index, [this](std::int32_t tag, const Json::Value& reply) {
            model_.OnSaveReply(tag, reply);
        });
    }
    // Signed out: the local copy is shown again.
    frame_.Hooks().accountsSignedOut = [this] { model_.LoadAccountList(); };
    installed_ = true;
}

}  // namespace Lumoba::Frame
