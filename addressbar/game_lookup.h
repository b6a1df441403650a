#pragma once
// The game suggestions of the address bar: when to ask the service ("app.getName"
// with "Letters" = the typed text) and what its reply means.
//
// A text of fewer than two characters is never looked up. The previous lookup's
// text L is remembered: when the service found no game for L and the new text
// still contains L (the user typed on), there is no game for it either and the
// request is skipped. Every request carries a number; a reply to any but the
// latest request belongs to an older text and is dropped.
#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::AddressBar {

// Rows the pop-up has for games.
inline constexpr std::size_t kMaxGameRows = 3;

struct GameSuggestion {
    std::string id;
    std::string name;
    std::string iconUrl;
    std::string secondText;
    std::string description;
};

class GameLookup {
  public:
    // The request number to send for `text`, or nullopt when no request is due.
    std::optional<std::int32_t> OnTextChanged(std::string_view text);

    // The rows of a reply to request `number`; nullopt when the reply is stale or
    // has no "appNames" array (the rows then stay as they are). Elements without a
    // name are skipped and mark that no game was found.
    std::optional<std::vector<GameSuggestion>> OnReply(std::int32_t number,
                                                       const Json::Value& reply);

  private:
    std::string lastText_;
    bool noGameFound_ = false;
    std::int32_t latest_ = 0;
};

}  // namespace Lumoba::AddressBar
