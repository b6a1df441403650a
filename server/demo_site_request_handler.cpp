/*
 * Serves the demonstration site. handleRequest parses the URI and routes by path and method to
 * ShowSite, SignIn or SignOut, answering 404 for anything else. Accounts and sessions live in the
 * shared DemoSiteSessions, and the browser holds only a token in an HttpOnly cookie scoped to
 * /games/site/. Sign-in and sign-out answer with a redirect back to the page. A failed sign-in is
 * passed on as a query ("failed=1" or "refused=1"), which handleRequest turns into the notice that
 * ShowSite shows above the form.
 */
#include "server/demo_site_request_handler.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/URI.h>

#include <sstream>

#include "server/html_text.h"
#include "server/http_reply.h"

namespace Lumoba::Server {

namespace {

// Sign-in bodies above this size get 413 from SignIn.
constexpr std::size_t kMaxFormBytes = 16 * 1024;
// "记住我" keeps the session cookie across browser restarts for this long.
constexpr int kRememberSeconds = 30 * 24 * 60 * 60;

// The token of the session cookie, or an empty string when the request carries none.
std::string SessionToken(const Poco::Net::HTTPServerRequest& request) {
    Poco::Net::NameValueCollection cookies;
    request.getCookies(cookies);
    return cookies.get(DemoSiteRequestHandler::kCookieName, "");
}

// A session cookie by default; `remember` gives it an expiry, so browsers keep it.
void SetSessionCookie(Poco::Net::HTTPServerResponse& response, const std::string& token,
                      bool expire, bool remember = false) {
    Poco::Net::HTTPCookie cookie(DemoSiteRequestHandler::kCookieName, token);
    cookie.setPath("/games/site/");
    cookie.setHttpOnly(true);
    // Max-Age 0 makes the browser drop the cookie at once, and `expire` takes precedence over
    // `remember`. Without either, no Max-Age is set and the cookie ends with the browser session.
    if (expire) {
        cookie.setMaxAge(0);
    } else if (remember) {
        cookie.setMaxAge(kRememberSeconds);
    }
    response.addCookie(cookie);
}

// A 303 makes the browser follow with a GET, so reloading the page does not resend the form.
void RedirectToSite(Poco::Net::HTTPServerResponse& response, const std::string& query = "") {
    response.set("Location", "/games/site/" + query);
    SendBody(response, Poco::Net::HTTPResponse::HTTP_SEE_OTHER, kTextType, "");
}

}  // namespace

void DemoSiteRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                           Poco::Net::HTTPServerResponse& response) {
    std::string path;
    std::string notice;
    try {
        const Poco::URI uri(request.getURI());
        path = uri.getPath();
        // Only an exact query matches; "failed=1&x=2" shows no notice.
        if (uri.getQuery() == "failed=1") notice = "密码错误，请重试。";
        if (uri.getQuery() == "refused=1") notice = "帐号或密码不符合要求（密码至少 3 个字符）。";
    } catch (const Poco::Exception&) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        return;
    }
    // Pages show sign-in state or a login form, so they are not stored in caches.
    response.set("Cache-Control", "no-store");
    const bool post = request.getMethod() == Poco::Net::HTTPRequest::HTTP_POST;
    if (path == "/games/site/login" && post) return SignIn(request, response);
    if (path == "/games/site/logout" && post) return SignOut(request, response);
    if ((path == "/games/site/" || path == "/games/site") && !post) {
        return ShowSite(request, response, notice);
    }
    SendStatus(response, Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
}

void DemoSiteRequestHandler::ShowSite(Poco::Net::HTTPServerRequest& request,
                                      Poco::Net::HTTPServerResponse& response,
                                      const std::string& notice) {
    // The user name was typed by whoever created the account, so it is escaped before going into
    // the page.
    const auto user = m_sessions.UserOf(SessionToken(request));
    std::string body =
        "<header class=\"bar\"><a href=\"/portlets\">← 游戏大厅</a></header>\n"
        "<main class=\"card narrow\">\n<h1>萤火小镇</h1>\n";
    if (user) {
        body += "<p class=\"ok\" id=\"welcome\">欢迎回来，<b>" + EscapeHtml(*user) +
                "</b>！小镇的萤火虫正在等你。</p>\n"
                "<form method=\"post\" action=\"/games/site/logout\">"
                "<button type=\"submit\">退出</button></form>\n";
    } else {
        if (!notice.empty()) body += "<p class=\"error\">" + EscapeHtml(notice) + "</p>\n";
        body +=
            "<p>登录后进入小镇。第一次使用的帐号会自动创建。</p>\n"
            "<form id=\"siteLogin\" method=\"post\" action=\"/games/site/login\">\n"
            "<label>帐号 <input type=\"text\" name=\"account\" autocomplete=\"username\">"
            "</label>\n"
            "<label>密码 <input type=\"password\" name=\"password\" "
            "autocomplete=\"current-password\"></label>\n"
            "<label><input type=\"checkbox\" name=\"remember\" value=\"1\"> 记住我</label>\n"
            "<button type=\"submit\">登录</button>\n</form>\n";
    }
    body += "</main>";
    SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, kHtmlType,
             RenderPage(user ? "萤火小镇 - 已登录" : "萤火小镇 - 登录", body));
}

void DemoSiteRequestHandler::SignIn(Poco::Net::HTTPServerRequest& request,
                                    Poco::Net::HTTPServerResponse& response) {
    // The body is read first, bounded, so an oversized form gets 413 (and SendStatus closes the
    // connection). HTMLForm then parses the buffered copy rather than the request stream.
    const auto body = ReadBody(request, kMaxFormBytes);
    if (!body) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_REQUESTENTITYTOOLARGE);
        return;
    }
    std::string name, password;
    bool remember = false;
    try {
        std::istringstream in(*body);
        Poco::Net::HTMLForm form;
        // A form with more than 32 fields makes load throw, which becomes 400 below.
        form.setFieldLimit(32);
        form.load(request, in);
        name = form.get("account", "");
        password = form.get("password", "");
        remember = form.get("remember", "") == "1";
    } catch (const Poco::Exception&) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        return;
    }
    std::string token;
    // The switch covers all three results. Only Ok sets the cookie, and the other two redirect
    // with the query that handleRequest turns into a notice.
    switch (m_sessions.SignIn(name, password, token)) {
        case DemoSiteSessions::SignInResult::Ok:
            SetSessionCookie(response, token, false, remember);
            return RedirectToSite(response);
        case DemoSiteSessions::SignInResult::WrongPassword:
            return RedirectToSite(response, "?failed=1");
        case DemoSiteSessions::SignInResult::Refused:
            return RedirectToSite(response, "?refused=1");
    }
}

void DemoSiteRequestHandler::SignOut(Poco::Net::HTTPServerRequest& request,
                                     Poco::Net::HTTPServerResponse& response) {
    // The form body is read and dropped so the connection is left ready for its next request.
    ReadBody(request, kMaxFormBytes);
    m_sessions.SignOut(SessionToken(request));
    // The cookie is cleared even when the token named no session.
    SetSessionCookie(response, "", true);
    RedirectToSite(response);
}

}  // namespace Lumoba::Server
