// Replies of the service's router and their dispatch to the handlers of the
// methods: the account tree and save replies reach the account model, game
// suggestions the address bar's lookup, the version check the updater, and error
// texts a message box.
#include <pango/pango.h>

#include "accounts/account_model.h"
#include "addressbar/game_lookup.h"
#include "fuzz/support/fuzz_support.h"
#include "service/reply_dispatcher.h"
#include "service/reply_ui.h"
#include "service/router_method.h"
#include "ui/markup.h"
#include "updater/version_check.h"

using namespace Lumoba;

namespace {

// The message box: its text is markup that must show.
class MessageBoxUi : public Service::IReplyUi {
  public:
    // Converts the text as an error reply's message box would and requires Pango to accept it.
    void ShowMessageBox(const std::string& text) override {
        const std::string pango = UI::MarkupToPango(text);
        // Pango reads only valid UTF-8 up to a NUL, so other texts are skipped rather than failed.
        if (!Fuzz::IsUtf8(pango) || pango.find('\0') != std::string::npos) return;
        Fuzz::Require(pango_parse_markup(pango.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr),
                      "an error reply's message box text shows");
    }
};

// The first choice byte picks one of these 16 ids, so handled methods, methods with no handler
// here, and 0 and 255 all reach the dispatcher.
constexpr int kMethods[] = {Service::kUpgradeVersionGet,
                            Service::kUpgradeVersionCheck,
                            Service::kUserRegister,
                            Service::kUserAccountHasUserName,
                            Service::kUserAccountHasNickName,
                            Service::kAppGetName,
                            Service::kAccountGet,
                            Service::kAvatarGet,
                            Service::kAccountSave,
                            Service::kAccountDelete,
                            Service::kAccountUpdate,
                            Service::kAccountGroupSave,
                            Service::kAccountGroupDelete,
                            Service::kAccountGroupUpdate,
                            0,
                            255};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = Fuzz::AsText(data, size);
    const int index = kMethods[Fuzz::TakeChoice(input, std::size(kMethods))];
    // A sub-id from 0 to 7, combined with the method into the request id, so the dispatcher sees
    // varied tags.
    const std::int32_t subId = static_cast<std::int32_t>(Fuzz::TakeChoice(input, 8));

    MessageBoxUi ui;
    Service::ReplyDispatcher dispatcher(&ui);
    Accounts::AccountModel model(Fuzz::FreshFolder() / Accounts::kAccountsFileName);
    // The model starts from an empty fresh folder; the handlers below then change it only through
    // replies.
    model.LoadAccountList();
    AddressBar::GameLookup lookup;
    // The lookup is started once so a suggestion reply can be matched against the number it gave;
    // with no number the suggestion handler stops at once.
    const auto number = lookup.OnTextChanged("农场");
    bool called = false;

    dispatcher.RegisterHandler(Service::kAccountGet, [&](std::int32_t, const Json::Value& reply) {
        called = true;
        model.OnAccountTreeReply(reply);
        // A reply that is not a JSON object must leave entries in the list; an object reply may
        // leave it empty.
        Fuzz::Require(!model.Entries().empty() || reply.isObject(),
                      "a reply that is no tree leaves the list as it was");
    });
    for (int save : {Service::kAccountSave, Service::kAccountGroupSave}) {
        // Both save methods share one handler, which passes the request's tag on so the model can
        // match the reply to its request.
        dispatcher.RegisterHandler(save, [&](std::int32_t tag, const Json::Value& reply) {
            called = true;
            model.OnSaveReply(tag, reply);
        });
    }
    dispatcher.RegisterHandler(Service::kAppGetName, [&](std::int32_t, const Json::Value& reply) {
        called = true;
        if (!number) return;
        if (auto rows = lookup.OnReply(*number, reply))
            Fuzz::Require(rows->size() <= AddressBar::kMaxGameRows, "at most the rows there are");
    });
    dispatcher.RegisterHandler(Service::kUpgradeVersionCheck,
                               [&](std::int32_t, const Json::Value&) { called = true; });
    // These handlers only record the call, so the check below can require that even failed replies
    // reach them.
    for (int failing : {Service::kUserRegister, Service::kUserAccountHasUserName})
        dispatcher.RegisterHandler(failing,
                                   [&](std::int32_t, const Json::Value&) { called = true; });

    // The raw input is dispatched as the reply text; the dispatcher parses it itself.
    dispatcher.DispatchReplyText(Service::MakeRequestId(subId, index), input);
    // The updater reads the same text itself.
    if (index == Service::kUpgradeVersionCheck) Updater::InterpretCheckReply(std::string(input));
    // Parsed separately here only to decide whether the tree check below applies.
    const Json::Value value = Service::ParseReplyText(input);
    if (index == Service::kUserRegister || index == Service::kUserAccountHasUserName)
        Fuzz::Require(called, "the register dialog learns of every reply, failed ones too");
    // Only object replies must reach the account handler; other texts may be stopped by the
    // dispatcher.
    if (index == Service::kAccountGet && value.isObject())
        Fuzz::Require(called, "a tree reply reaches the account model");
    return 0;
}
