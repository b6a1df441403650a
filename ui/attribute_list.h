#pragma once
// Attribute strings as the program applies them at run time, for example
//   width="17" bkimage="file='X.png' source='0,0,17,18'"
// A list is a sequence of name="value" pairs (the value may also be quoted with
// single quotes), separated by white space.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Lumoba::UI {

using AttributeList = std::vector<std::pair<std::string, std::string>>;

// Parses the whole string; nullopt when it is malformed (a name without "=", a
// value without quotes, an unterminated quote). `error`, when given, receives a
// message that says where.
[[nodiscard]] std::optional<AttributeList> ParseAttributeList(std::string_view text,
                                                              std::string* error = nullptr);

}  // namespace Lumoba::UI
