#pragma once
// Putting untrusted text into the pages the service generates.
#include <json/value.h>

#include <string>
#include <string_view>

namespace Lumoba::Server {

// Escapes & < > " ' for element content and quoted attribute values.
std::string EscapeHtml(std::string_view text);

// Compact JSON that can stand inside a <script> element as a JavaScript expression:
// "<", ">", "&" and the two JavaScript line separators are written as \u escapes.
std::string ScriptJson(const Json::Value& value);

// Compact JSON for replies (UTF-8 kept as is).
std::string CompactJson(const Json::Value& value);

// A whole page in the service's look; `title` is escaped, `bodyHtml` and `script`
// (JavaScript run at the end of the body) are inserted as they are.
std::string RenderPage(std::string_view title, std::string_view bodyHtml,
                       std::string_view script = {});

}  // namespace Lumoba::Server
