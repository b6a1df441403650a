/*
 * Builds the script calls that the frame asks for, and checks their inputs first. Each call sends
 * a fixed script body plus a GVariant dictionary, and the engine exposes the dictionary's keys to
 * that body as named arguments. Run starts the call asynchronously, and ScriptDone_cb collects its
 * outcome. Text going into a dictionary passes through PageText, and function names pass through
 * IsScriptFunctionName. JSON requests are parsed into plain structs before anything runs.
 * FaviconFallbackUrl stands apart and derives a root icon address from a page address.
 */
#include "browser/page_script.h"

#include "platform/gobject_ptr.h"
#include "platform/json_text.h"
#include "ui/callback_guard.h"

namespace Lumoba::Web {

namespace {

// The names name, arg and asBool are the dictionary keys that CallPageFunction fills in. asBool
// turns the 0 or 1 that carries a boolean back into false or true before the call.
constexpr const char* kCallFunctionBody =
    "const f = window[name];"
    "if (typeof f === 'function') f.call(window, asBool ? arg !== 0 : arg);";
constexpr const char* kSetValueBody =
    "const el = document.getElementById(id);"
    "if (el) el.value = value;";

void ScriptDone_cb(GObject* view, GAsyncResult* result, gpointer) {
    UI::GuardCallback("ScriptDone_cb", [view, result] {
        g_autoptr(GError) error = nullptr;
        // Finishing collects the result so the engine's call completes; the returned value is held
        // only so that it is released.
        const Platform::GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result,
                                                                  &error));
        // An exception of the page's own function is the page's business; log it only.
        if (error) g_debug("page call failed: %s", error->message);
    });
}

void Run(WebKitWebView* view, const char* body, GVariant* args) {
    // -1 marks a NUL-terminated body. The floating args dictionary is taken by the call, and since
    // no world is named, the page's main world runs it.
    webkit_web_view_call_async_javascript_function(view, body, -1, args, nullptr, nullptr, nullptr,
                                                   ScriptDone_cb, nullptr);
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

GVariant* PageText(std::string_view text) {
    // A name or value cut inside a UTF-8 sequence still makes a valid string GVariant, with the
    // broken bytes replaced.
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return g_variant_new_string(valid);
}

bool IsScriptFunctionName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Digits are refused only in first place: "go2" passes, while "2go" and "a-b" do not.
        const bool ok = IsAsciiAlpha(c) || c == '_' || c == '$' || (i > 0 && c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

std::optional<FunctionCallRequest> ParseFunctionCall(std::string_view json) {
    const auto value = Platform::ParseJson(json);
    if (!value || !value->isObject()) return std::nullopt;
    const Json::Value& func = (*value)["func"];
    if (!func.isString() || !IsScriptFunctionName(func.asString())) return std::nullopt;
    // A missing "params" comes out of the object lookup as null and is written as that.
    return FunctionCallRequest{func.asString(), Platform::CompactJson((*value)["params"])};
}

std::optional<ElementValueRequest> ParseElementValue(std::string_view json) {
    const auto value = Platform::ParseJson(json);
    if (!value || !value->isObject()) return std::nullopt;
    const Json::Value& id = (*value)["elId"];
    const Json::Value& path = (*value)["filepath"];
    if (!id.isString() || !path.isString()) return std::nullopt;
    // The "filepath" member is carried as the element's new value.
    return ElementValueRequest{id.asString(), path.asString()};
}

bool CallPageFunction(WebKitWebView* view, std::string_view name, GVariant* argument) {
    // The argument is held at once so it is released on every path, including a refused name or a
    // null view.
    g_autoptr(GVariant) held = g_variant_ref_sink(argument);
    const bool ok = view && IsScriptFunctionName(name);
    if (ok) {
        GVariantDict dict;
        g_variant_dict_init(&dict, nullptr);
        g_variant_dict_insert_value(&dict, "name", PageText(name));
        // The engine takes no boolean arguments: a boolean travels as 0 or 1.
        const bool isBool = g_variant_is_of_type(argument, G_VARIANT_TYPE_BOOLEAN);
        g_variant_dict_insert_value(
            &dict, "arg",
            isBool ? g_variant_new_int32(g_variant_get_boolean(argument) ? 1 : 0) : argument);
        g_variant_dict_insert_value(&dict, "asBool", g_variant_new_int32(isBool ? 1 : 0));
        Run(view, kCallFunctionBody, g_variant_dict_end(&dict));
    }
    return ok;
}

void SetPageElementValue(WebKitWebView* view, std::string_view elementId, std::string_view value) {
    if (!view) return;
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert_value(&dict, "id", PageText(elementId));
    g_variant_dict_insert_value(&dict, "value", PageText(value));
    Run(view, kSetValueBody, g_variant_dict_end(&dict));
}

std::string FaviconFallbackUrl(std::string_view documentUri) {
    std::string uri(documentUri);
    if (uri.find("://") == std::string::npos) uri = "http://" + uri;
    g_autoptr(GUri) parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return {};
    std::string result;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    if (scheme && host && *host &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
        g_autoptr(GUri) root =
            g_uri_build(G_URI_FLAGS_NONE, scheme, nullptr, host, g_uri_get_port(parsed),
                        "/favicon.ico", nullptr, nullptr);
        g_autofree char* text = g_uri_to_string(root);
        result = text;
    }
    return result;
}

}  // namespace Lumoba::Web
