#pragma once
// The requests the hidden login browser carries out and the scripts it runs in the
// service's sign-in page. The user name and the password reach the script only as
// JSON string literals: quotes, backslashes, line breaks, "</script>" and the
// JavaScript line separators in them stay data and never become code.
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::Web {

// The two fill scripts differ only in the white space between their statements:
// one is used for the remembered account at start, the other for a request of the
// login dialog.
enum class LoginScriptKind { AtStart, OnRequest };

// Copy-data 1034: {"userName": string, "password": string, "hwnd": integer}.
struct LoginRequest {
    std::string userName;
    std::string password;
    Platform::HWND replyWindow = 0;  // 0: the owner window gets the acknowledgement
};
// Copy-data 1036: {"jsCode": string, "hwnd": integer}.
struct LogoutRequest {
    std::string jsCode;
    Platform::HWND replyWindow = 0;
};

// std::nullopt when the text is not a JSON object or "userName" / "password"
// (or "jsCode") is not a string. "hwnd" is taken only when it is a non-negative
// integer; anything else leaves the reply window 0.
std::optional<LoginRequest> ParseLoginRequest(std::string_view json);
std::optional<LogoutRequest> ParseLogoutRequest(std::string_view json);

// A JavaScript string literal whose value is exactly `text` (bytes that are not
// UTF-8 are replaced by U+FFFD). Only ASCII is written: everything else, and
// every control character, is a \u escape; "<" is one too, so the literal is
// also safe inside an HTML script element.
std::string ScriptStringLiteral(std::string_view text);

// Fills the inputs "username" and "password" of the sign-in page and submits the
// form "loginForm".
std::string LoginFormScript(std::string_view userName, std::string_view password,
                            LoginScriptKind kind);

}  // namespace Lumoba::Web
