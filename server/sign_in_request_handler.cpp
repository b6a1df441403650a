/*
 * Serves three HTTP endpoints: the session query, sign-in and sign-out, chosen in handleRequest by
 * m_action. The session query answers GET with JSON about the user named by the session cookie.
 * The other two require POST and a body within the size limit. Sign-out closes the cookie's
 * session and clears the cookie. Sign-in parses the form, checks the password through SignIn
 * against ServiceStore, and on success swaps any old ServiceSessions session for a new one sent as
 * a cookie. SignIn and SignOut build HTML pages whose script reports the outcome to the hosting
 * client's window.external functions, when those exist.
 */
#include "server/sign_in_request_handler.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NameValueCollection.h>

#include <sstream>

#include "server/html_text.h"
#include "server/http_reply.h"
#include "server/password_hasher.h"

namespace Lumoba::Server {

namespace {

// Bodies larger than this (16384 bytes) get 413 before any form parsing.
constexpr std::size_t kMaxFormBytes = 16 * 1024;

// Verifying against this hash when the user does not exist takes as long as a real
// check, so the answer time does not tell which user names exist.
const std::string& DecoyHash() {
    // Hashed once, on first call, then reused for every unknown or empty user name.
    static const std::string hash = PasswordHasher::Hash("decoy password").value_or("");
    return hash;
}

// Yields an empty string when the request has no session cookie; ServiceSessions receives that as
// it is.
std::string SessionToken(const Poco::Net::HTTPServerRequest& request) {
    Poco::Net::NameValueCollection cookies;
    request.getCookies(cookies);
    return cookies.get(ServiceSessions::kCookieName, "");
}

// The session cookie; `token` empty clears it.
void SetSessionCookie(Poco::Net::HTTPServerResponse& response, const std::string& token) {
    Poco::Net::HTTPCookie cookie(ServiceSessions::kCookieName, token);
    cookie.setPath("/");
    cookie.setHttpOnly(true);
    cookie.setSameSite(Poco::Net::HTTPCookie::SAME_SITE_LAX);
    // Max-Age 0 makes the browser drop the cookie at once; sign-out relies on this.
    if (token.empty()) cookie.setMaxAge(0);
    response.addCookie(cookie);
}

// The heading, class and title follow `success`. The message is HTML-escaped, while `bridgeCall`
// goes to RenderPage unchanged, so callers build it with ScriptJson.
std::string ResultPage(bool success, const std::string& message, const std::string& bridgeCall) {
    std::string body = "<main class=\"card narrow\">\n<h1>";
    body += success ? "登录成功" : "登录失败";
    body += "</h1>\n<p class=\"";
    body += success ? "ok" : "error";
    body += "\">" + EscapeHtml(message) + "</p>\n";
    body +=
        "<p><a href=\"/static/pages/client/login.htm\">返回登录页</a> · "
        "<a href=\"/portlets\">游戏大厅</a></p>\n</main>";
    return RenderPage(success ? "登录成功" : "登录失败", body, bridgeCall);
}

}  // namespace

std::string SignInRequestHandler::SignIn(const std::string& userName, const std::string& password,
                                         std::optional<UserRecord>& signedIn) {
    // An empty name counts as unknown without a store query, but it still pays for the decoy
    // verification below.
    const auto user = userName.empty() ? StoreResult<UserRecord>{StoreStatus::NotFound, {}}
                                       : m_store.FindUserByName(userName);
    // A store failure is reported apart from bad credentials, and no password check runs.
    if (user.status == StoreStatus::Failed) {
        const std::string message = "服务暂时不可用，请稍后再试";
        return ResultPage(false, message,
                          "if (window.external && window.external.LoginInError) "
                          "window.external.LoginInError(" +
                              ScriptJson(Json::Value(message)) + ");");
    }
    const bool known = user.status == StoreStatus::Ok;
    // Verify runs on every path that reaches here, so a known and an unknown name take about the
    // same time.
    const bool valid =
        PasswordHasher::Verify(password, known ? user.value.passwordHash : DecoyHash());
    // A wrong password and an unknown name get the same message, so the page does not say which
    // one failed.
    if (!known || !valid) {
        const std::string message = "用户名或密码错误";
        return ResultPage(false, message,
                          "if (window.external && window.external.LoginInError) "
                          "window.external.LoginInError(" +
                              ScriptJson(Json::Value(message)) + ");");
    }
    // Set only on success; handleRequest opens a session only when this is filled.
    signedIn = user.value;
    Json::Value result(Json::objectValue);
    result["userId"] = Json::Int64(user.value.id);
    result["userName"] = user.value.userName;
    result["nickName"] = user.value.nickName;
    return ResultPage(true, "欢迎回来，" + user.value.nickName,
                      "var result = " + ScriptJson(result) +
                          ";\nif (window.external && window.external.LoginInSuccess) "
                          "window.external.LoginInSuccess(JSON.stringify(result));");
}

std::string SignInRequestHandler::SignOut() {
    std::string body =
        "<main class=\"card narrow\">\n<h1>已退出登录</h1>\n<p class=\"ok\">您已安全退出。</p>\n"
        "<p><a href=\"/static/pages/client/login.htm\">重新登录</a></p>\n</main>";
    return RenderPage("已退出登录", body,
                      "if (window.external && window.external.LoginOut) "
                      "window.external.LoginOut(JSON.stringify({\"result\": \"ok\"}));");
}

void SignInRequestHandler::ShowSession(Poco::Net::HTTPServerRequest& request,
                                       Poco::Net::HTTPServerResponse& response) {
    Json::Value reply(Json::objectValue);
    reply["signedIn"] = false;
    // A token with no live session, or a user that cannot be loaded, leaves signedIn false with no
    // other fields.
    if (const auto userId = m_sessions.UserOf(SessionToken(request))) {
        const auto user = m_store.FindUserById(*userId);
        if (user.status == StoreStatus::Ok) {
            reply["signedIn"] = true;
            reply["userId"] = Json::Int64(user.value.id);
            reply["userName"] = user.value.userName;
            reply["nickName"] = user.value.nickName;
        }
    }
    SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, kJsonType, CompactJson(reply));
}

void SignInRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                         Poco::Net::HTTPServerResponse& response) {
    if (m_action == Action::Session) {
        // The answer depends on the cookie, so it must not be cached.
        response.set("Cache-Control", "no-store");
        if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_GET) {
            response.set("Allow", "GET");
            SendStatus(response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
            return;
        }
        ShowSession(request, response);
        return;
    }
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_POST) {
        response.set("Allow", "POST");
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    const auto body = ReadBody(request, kMaxFormBytes);
    if (!body) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_REQUESTENTITYTOOLARGE);
        return;
    }
    response.set("Cache-Control", "no-store");
    if (m_action == Action::SignOut) {
        // Sign-out ignores the form and ends whatever session the cookie names.
        m_sessions.Close(SessionToken(request));
        SetSessionCookie(response, "");
        SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, kHtmlType, SignOut());
        return;
    }
    std::string userName, password;
    try {
        std::istringstream in(*body);
        Poco::Net::HTMLForm form;
        // More than 32 fields makes load throw, and the catch below answers 400.
        form.setFieldLimit(32);
        form.load(request, in);
        userName = form.get("username", "");
        password = form.get("password", "");
    } catch (const Poco::Exception&) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        return;
    }
    std::optional<UserRecord> signedIn;
    const std::string page = SignIn(userName, password, signedIn);
    if (signedIn) {
        // A new sign-in replaces the session the browser had.
        if (const std::string old = SessionToken(request); !old.empty()) m_sessions.Close(old);
        if (const auto token = m_sessions.Open(signedIn->id)) {
            SetSessionCookie(response, *token);
        } else {
            // The success page is dropped when no session can be opened, so the client never
            // reports success without a cookie.
            SendStatus(response, Poco::Net::HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
            return;
        }
    }
    SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, kHtmlType, page);
}

}  // namespace Lumoba::Server
