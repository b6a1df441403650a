#pragma once
// Calls into a page's script on behalf of the frame. The function name and every
// argument travel as values (GVariant arguments of an async function), never as
// text pasted into script, so a hostile text cannot run as code.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Web {

// A page function call asked for with copy-data 1027.
struct FunctionCallRequest {
    std::string func;
    std::string params;  // "params" written as compact JSON text
};
// A value for a page element asked for with copy-data 1056.
struct ElementValueRequest {
    std::string elementId;
    std::string value;
};

// {"func": string, "params": any}; std::nullopt when malformed or "func" is not a
// plain script name. A missing "params" is written as "null".
std::optional<FunctionCallRequest> ParseFunctionCall(std::string_view json);
// {"elId": string, "filepath": string}; std::nullopt when malformed.
std::optional<ElementValueRequest> ParseElementValue(std::string_view json);

// A floating string GVariant of `text`; bytes that are not UTF-8 are replaced, as
// a GVariant string must be valid UTF-8.
GVariant* PageText(std::string_view text);

// A plain identifier (letters, digits, '_' or '$', not starting with a digit, at
// most 128 characters): the only names a page function is looked up by.
bool IsScriptFunctionName(std::string_view name);

// Calls window[name](argument) in the page's main world when the page defines
// such a function; nothing happens otherwise. Takes the floating `argument`.
// False (nothing run) for a name that is not a plain identifier.
bool CallPageFunction(WebKitWebView* view, std::string_view name, GVariant* argument);
// document.getElementById(id).value = value, when the element exists.
void SetPageElementValue(WebKitWebView* view, std::string_view elementId, std::string_view value);

// The address of the page's icon: the first LINK whose rel is "shortcut icon" or
// "icon" (any case), as an absolute address; "" when there is none. Run in an
// isolated world so the page's own scripts cannot interfere.
inline constexpr const char* kFindIconLinkScript =
    "(() => { for (const l of document.getElementsByTagName('link')) {"
    " const r = (l.getAttribute('rel') || '').trim().toLowerCase();"
    " if ((r === 'shortcut icon' || r === 'icon') && l.href) return String(l.href); }"
    " return ''; })()";
inline constexpr const char* kIconScriptWorld = "lumoba-icon";

// "/favicon.ico" at the root of the document's origin (http when the address has
// no scheme); "" for addresses that have no host or are not http or https.
std::string FaviconFallbackUrl(std::string_view documentUri);

}  // namespace Lumoba::Web
