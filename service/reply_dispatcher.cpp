#include "service/reply_dispatcher.h"

#include <memory>
#include <utility>

#include "platform/json_text.h"
#include "service/http_fetch.h"
#include "service/reply_ui.h"
#include "service/router_method.h"

namespace Lumoba::Service {

namespace {

// The register dialog's methods, told even when their call failed.
bool LearnsOfFailures(int index) {
    return index == kUserRegister || index == kUserAccountHasUserName ||
           index == kUserAccountHasNickName;
}

// A scalar member as text; `fallback` for a missing or structured member.
std::string MemberText(const Json::Value& object, const char* name, const char* fallback) {
    const Json::Value& member = object[name];
    if (member.isNull() && !object.isMember(name)) return fallback;
    if (member.isObject() || member.isArray()) return fallback;
    try {
        return member.asString();
    } catch (const Json::Exception&) {
        return fallback;
    }
}

}  // namespace

Json::Value ParseReplyText(std::string_view text) {
    if (text.empty()) return Json::Value();
    // Every reply the fetch keeps is read, however long.
    auto value = Platform::ParseJson(text, {kMaxTextReplyBytes, Platform::kMaxJsonDepth});
    return value ? std::move(*value) : Json::Value();
}

std::string ErrorReplyText(const Json::Value& reply) {
    return "<c #666666>" + MemberText(reply, "message", "error") + "</c>";
}

void ReplyDispatcher::RegisterHandler(int index, ReplyHandler handler) {
    if (handler) {
        handlers_[index] = std::move(handler);
    } else {
        handlers_.erase(index);
    }
}

void ReplyDispatcher::CallHandler(int index, std::int32_t subId, const Json::Value& value) {
    const auto it = handlers_.find(index);
    if (it != handlers_.end()) it->second(subId, value);
}

void ReplyDispatcher::DispatchReply(std::int32_t identifier, const Json::Value& value) {
    const int index = RequestIndex(identifier);
    const std::int32_t subId = RequestSubId(identifier);

    if (!value.isObject()) {
        // The full index decides: masking it to four bits would hand the failure of
        // an account-group call (21, 22) to the register dialog.
        if (LearnsOfFailures(index)) CallHandler(index, subId, value);
        return;
    }

    // Any "code" counts as an error except the literal text "error" itself.
    const Json::Value& code = value["code"];
    const bool isError = value.isMember("code") && !(code.isString() && code.asString() == "error");
    if (isError) {
        // The address bar's suggestions are typed ahead; their errors stay quiet.
        if (index == kAppGetName) return;
        if (ui_ != nullptr) ui_->ShowMessageBox(ErrorReplyText(value));
    }
    CallHandler(index, subId, value);
}

void ReplyDispatcher::DispatchReplyText(std::int32_t identifier, std::string_view text) {
    DispatchReply(identifier, ParseReplyText(text));
}

}  // namespace Lumoba::Service
