#pragma once
// JSON text in and out for the frame's copy-data payloads: parsing never throws
// and refuses deep nesting; writing is compact.
#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Web {

// std::nullopt for text that is not one complete JSON value.
std::optional<Json::Value> ParseJson(std::string_view text);
// One line, no spaces.
std::string CompactJson(const Json::Value& value);

}  // namespace Lumoba::Web
