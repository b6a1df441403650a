// The service's pages, the sign-in form target and the demonstration game site.
#include "tests/server/service_fixture.h"

namespace Lumoba::Server::Testing {
namespace {

// One row of the table: the path to GET, the expected status, the exact Content-Type header, and a
// substring the body must contain.
struct PageCase {
    const char* path;
    int status;
    const char* contentType;
    const char* mustContain;
};

// ServiceFixture supplies the running service and Get, and WithParamInterface supplies one
// PageCase per instance.
class PageTest : public ServiceFixture, public ::testing::WithParamInterface<PageCase> {};

// Content types are compared whole, charset included, while the body only needs to contain the
// marker.
TEST_P(PageTest, ServesWithTypeAndContent) {
    const HttpReply reply = Get(GetParam().path);
    EXPECT_EQ(reply.status, GetParam().status) << GetParam().path;
    EXPECT_EQ(reply.contentType, GetParam().contentType) << GetParam().path;
    EXPECT_NE(reply.body.find(GetParam().mustContain), std::string::npos) << GetParam().path;
}

// Shared by every HTML row, so all of those pages must declare UTF-8.
constexpr const char* kHtml = "text/html; charset=utf-8";

// The rows include search queries with bad escapes (%zz, %FF), which must still give a 200
// not-found page, and a script tag, which must come back escaped. They also include two attempts
// to climb out of the served tree, one plain and one percent-encoded, which must both answer 404.
INSTANTIATE_TEST_SUITE_P(
    Paths, PageTest,
    ::testing::Values(PageCase{"/", 200, kHtml, "/portlets"},
                      PageCase{"/portlets", 200, kHtml, "/api/games"},
                      PageCase{"/portlets/setCenter", 200, kHtml, "initSet"},
                      PageCase{"/portlets/idCardGenerator", 200, kHtml, "checkDigit"},
                      PageCase{"/static/pages/agreement.html", 200, kHtml, "<h1>"},
                      PageCase{"/static/pages/client/login.htm", 200, kHtml, "id=\"loginForm\""},
                      PageCase{"/static/pages/client/logout.htm", 200, kHtml, "id=\"loginForm\""},
                      PageCase{"/games/canvas/", 200, kHtml, "requestAnimationFrame"},
                      PageCase{"/games/site/", 200, kHtml, "name=\"password\""},
                      PageCase{"/static/css/lumoba.css", 200, "text/css; charset=utf-8", "body"},
                      PageCase{"/static/icons/ship.gif", 200, "image/gif", "GIF8"},
                      PageCase{"/api/games", 200, "application/json; charset=utf-8", "\"games\""},
                      PageCase{"/search", 200, kHtml, "action=\"/s\""},
                      PageCase{"/s?wd=ship", 200, kHtml, "/games/canvas/"},
                      PageCase{"/s?wd=%E6%98%9F%E6%B5%B7", 200, kHtml, "星海航线"},
                      PageCase{"/s?wd=agreement", 200, kHtml, "/static/pages/agreement.html"},
                      PageCase{"/s?wd=%3Cscript%3E", 200, kHtml, "&lt;script&gt;"},
                      PageCase{"/s?wd=%zz", 200, kHtml, "没有找到"},
                      PageCase{"/s?wd=%FF", 200, kHtml, "没有找到"},
                      PageCase{"/no/such/page", 404, "text/plain; charset=utf-8", "404"},
                      PageCase{"/../CMakeLists.txt", 404, "text/plain; charset=utf-8", "404"},
                      PageCase{"/%2e%2e/catalogue.json", 404, "text/plain; charset=utf-8", "404"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'.
        std::string name;
        for (const char* p = info.param.path; *p; ++p) name += std::isalnum(*p) ? *p : '_';
        // The index keeps names unique even if two paths map to the same string. For example,
        // "/s?wd=ship" at index 13 becomes "_s_wd_ship_13".
        return name + "_" + std::to_string(info.index);
    });

// Registers a user through the fixture, then posts the sign-in form the way the client's page
// does.
TEST_F(ServiceFixture, SignInPageReportsSuccessAndFailureThroughTheBridge) {
    ASSERT_GT(Register("player50", "secret50", "萤火虫"), 0);
    const HttpReply ok =
        PostForm("/static/pages/client/login", "username=player50&password=secret50");
    // A good sign-in answers 200 with script that hands the result object to the client through
    // window.external.
    EXPECT_EQ(ok.status, 200);
    EXPECT_NE(ok.body.find("window.external.LoginInSuccess(JSON.stringify(result))"),
              std::string::npos);
    EXPECT_NE(ok.body.find("\"userName\":\"player50\""), std::string::npos);
    EXPECT_NE(ok.body.find("\"nickName\":\"萤火虫\""), std::string::npos);
    EXPECT_NE(ok.body.find("\"userId\":"), std::string::npos);

    for (const char* form :
         {"username=player50&password=wrong", "username=nobody&password=x", "", "username=%zz"}) {
        const HttpReply bad = PostForm("/static/pages/client/login", form);
        // A refused sign-in either answers 200 with a page that calls LoginInError, or answers 400
        // for a form that cannot be parsed. Either way, LoginInSuccess must be absent.
        EXPECT_EQ(bad.status, bad.body.find("LoginInError") != std::string::npos ? 200 : 400)
            << form;
        EXPECT_EQ(bad.body.find("LoginInSuccess"), std::string::npos) << form;
    }
    // A 20000-byte form is refused as too large (413).
    EXPECT_EQ(PostForm("/static/pages/client/login", std::string(20000, 'a')).status, 413);
    EXPECT_NE(PostForm("/static/pages/client/logout", "").body.find("window.external.LoginOut"),
              std::string::npos);
    // The sign-in target accepts only POST, so a GET answers 405.
    EXPECT_EQ(Get("/static/pages/client/login").status, 405);
}

// The demo site's sign-in also creates the account the first time the name is used, and later
// checks the password against it.
TEST_F(ServiceFixture, DemoSiteKeepsACookieSession) {
    const HttpReply signIn = PostForm("/games/site/login", "account=hero&password=abc123");
    EXPECT_EQ(signIn.status, 303);
    ASSERT_NE(signIn.setCookie.find("demo_session="), std::string::npos);
    EXPECT_NE(signIn.setCookie.find("HttpOnly"), std::string::npos);
    // With no expires attribute, the cookie is a session cookie and lasts only until the browser
    // closes.
    EXPECT_EQ(signIn.setCookie.find("expires="), std::string::npos) << "a session cookie";
    // "记住我": the same session, kept by the browser across restarts.
    const HttpReply remembered =
        PostForm("/games/site/login", "account=hero&password=abc123&remember=1");
    EXPECT_EQ(remembered.status, 303);
    EXPECT_NE(remembered.setCookie.find("expires="), std::string::npos) << remembered.setCookie;
    // The Cookie header needs only the name=value pair, which is everything before the first ';'.
    // For example, "demo_session=abc; HttpOnly" becomes "demo_session=abc".
    const std::string cookie = signIn.setCookie.substr(0, signIn.setCookie.find(';'));

    EXPECT_NE(Request("GET", "/games/site/", "", "", cookie).body.find("id=\"welcome\""),
              std::string::npos);
    // Without the cookie, the same page shows no welcome block.
    EXPECT_EQ(Get("/games/site/").body.find("id=\"welcome\""), std::string::npos);

    // The account now exists with that password.
    EXPECT_EQ(PostForm("/games/site/login", "account=hero&password=other").location,
              "/games/site/?failed=1");
    // Markup in a name is shown as text.
    const HttpReply tricky = PostForm("/games/site/login", "account=%3Cb%3Ex&password=abc");
    // The account name was sent as an escaped <b>x, and the welcome must show it as escaped text.
    const std::string trickyCookie = tricky.setCookie.substr(0, tricky.setCookie.find(';'));
    EXPECT_NE(Request("GET", "/games/site/", "", "", trickyCookie).body.find("&lt;b&gt;x"),
              std::string::npos);

    // Logging out ends the session on the server, so the old cookie no longer brings up the
    // welcome block.
    PostForm("/games/site/logout", "", cookie);
    EXPECT_EQ(Request("GET", "/games/site/", "", "", cookie).body.find("id=\"welcome\""),
              std::string::npos);
}

}  // namespace
}  // namespace Lumoba::Server::Testing
