/*
 * Turns the JSON bodies of the login and logout copy-data requests into request structs, and
 * builds the script that fills and submits the sign-in form. The form script is built from fixed
 * statements plus two string literals from ScriptStringLiteral. ScriptStringLiteral first repairs
 * invalid UTF-8 through ValidUtf8, then lets the JSON writer quote and escape the value as pure
 * ASCII, and finally escapes "<" and DEL. The only part that differs between the two scripts is
 * the gap chosen by the script kind.
 */
#include "browser/login_script.h"

#include <glib.h>
#include <json/writer.h>

#include <algorithm>

#include "platform/json_text.h"

namespace Lumoba::Web {

namespace {

// The gaps between the statements of the two scripts.
constexpr std::string_view kStartGap = "\t\t\t\t\t\t\t   ";
constexpr std::string_view kRequestGap = "\t\t\t\t\t\t\t\t\t ";

Platform::HWND ReplyWindowOf(const Json::Value& request) {
    const Json::Value& hwnd = request["hwnd"];
    // A missing, negative or non-integer "hwnd" yields 0; for example -5 fails isUInt64.
    return hwnd.isIntegral() && hwnd.isUInt64() ? hwnd.asUInt64() : 0;
}

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD; NUL bytes
// are kept (g_utf8_make_valid would replace them too).
std::string ValidUtf8(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        // find returns npos when no NUL remains, and min turns that into the end of the text, so
        // the last piece runs to the end. For "a\0b" the pieces are "a" and "b", with the NUL
        // appended between them.
        const std::size_t nul = std::min(text.find('\0', start), text.size());
        const std::string_view piece = text.substr(start, nul - start);
        g_autofree char* valid = g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size()));
        out += valid;
        // A trailing NUL leaves a final empty piece, which adds nothing before the loop returns.
        if (nul == text.size()) return out;
        out += '\0';
        start = nul + 1;
    }
}

}  // namespace

std::optional<LoginRequest> ParseLoginRequest(std::string_view json) {
    const auto value = Platform::ParseJson(json);
    if (!value || !value->isObject()) return std::nullopt;
    const Json::Value& user = (*value)["userName"];
    const Json::Value& password = (*value)["password"];
    if (!user.isString() || !password.isString()) return std::nullopt;
    return LoginRequest{user.asString(), password.asString(), ReplyWindowOf(*value)};
}

std::optional<LogoutRequest> ParseLogoutRequest(std::string_view json) {
    const auto value = Platform::ParseJson(json);
    if (!value || !value->isObject()) return std::nullopt;
    const Json::Value& code = (*value)["jsCode"];
    if (!code.isString()) return std::nullopt;
    return LogoutRequest{code.asString(), ReplyWindowOf(*value)};
}

std::string ScriptStringLiteral(std::string_view text) {
    const std::string value = ValidUtf8(text);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = false;  // every non-ASCII character as \u escapes
    // The writer emits one complete quoted JSON string, so its quotes and escapes form a
    // JavaScript string literal. An empty indentation keeps line breaks out of it.
    std::string literal = Json::writeString(writer, Json::Value(value));
    // Inside a string literal "<" and DEL (which the writer keeps) can only be
    // part of the value.
    std::string out;
    out.reserve(literal.size());
    for (char c : literal) {
        if (c == '<')
            out += "\\u003c";
        else if (c == '\x7f')
            out += "\\u007f";
        else
            out += c;
    }
    return out;
}

std::string LoginFormScript(std::string_view userName, std::string_view password,
                            LoginScriptKind kind) {
    // The gap follows each of the two assignment statements, so every script holds it twice.
    const std::string_view gap = kind == LoginScriptKind::AtStart ? kStartGap : kRequestGap;
    std::string script = "document.getElementById(\"username\").value = ";
    // Each credential enters only as a literal from ScriptStringLiteral; with user name x the
    // first statement reads document.getElementById("username").value = "x";
    script += ScriptStringLiteral(userName);
    script += ';';
    script += gap;
    script += "document.getElementById(\"password\").value = ";
    script += ScriptStringLiteral(password);
    script += ';';
    script += gap;
    script += "document.getElementById(\"loginForm\").submit();";
    return script;
}

}  // namespace Lumoba::Web
