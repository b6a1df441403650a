#pragma once
// Hands router replies to the handler registered for the request's method index.
//
// A reply that is missing or not a JSON object reaches only the register dialog's
// methods (5, 6, 7), which must learn that their call failed. An error object (a
// top-level "code") is shown in a message box, except for the address bar's
// "app.getName", and then dispatched all the same.
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Lumoba::Service {

class IReplyUi;

// Receives the sub-id of the request and the reply value.
using ReplyHandler = std::function<void(std::int32_t subId, const Json::Value& reply)>;

// Parses a reply body of up to the length the fetch keeps (kMaxTextReplyBytes);
// a null value for empty text, text that is not JSON, or nesting deeper than the
// parser allows.
Json::Value ParseReplyText(std::string_view text);

// The text of the message box for an error reply: the member "message" (or
// "error") in grey markup.
std::string ErrorReplyText(const Json::Value& reply);

class ReplyDispatcher {
  public:
    explicit ReplyDispatcher(IReplyUi* ui = nullptr) : ui_(ui) {}

    void SetUi(IReplyUi* ui) { ui_ = ui; }
    // Replaces the handler of `index`; an empty handler removes it.
    void RegisterHandler(int index, ReplyHandler handler);

    void DispatchReply(std::int32_t identifier, const Json::Value& value);
    // The frame's entry point for a reply message: empty text is a failed fetch.
    void DispatchReplyText(std::int32_t identifier, std::string_view text);

  private:
    void CallHandler(int index, std::int32_t subId, const Json::Value& value);

    IReplyUi* ui_;
    std::map<int, ReplyHandler> handlers_;
};

}  // namespace Lumoba::Service
