// The service's sign-in and sign-out form targets and the session they keep.
#include <Poco/URI.h>

#include "tests/server/service_fixture.h"

namespace Lumoba::Server::Testing {
namespace {

// Percent-encodes the listed reserved characters, quotes, angle brackets, backslash and percent,
// so a form value arrives intact; for example "a&b" becomes "a%26b".
std::string Encoded(const std::string& text) {
    std::string out;
    Poco::URI::encode(text, "!#$&'()*+,/:;=?@[]\\\"<>%", out);
    return out;
}

std::string SignInForm(const std::string& name, const std::string& password) {
    return "username=" + Encoded(name) + "&password=" + Encoded(password);
}

// "lumoba_session=TOKEN" from a Set-Cookie header, or "".
std::string SessionCookie(const HttpReply& reply) {
    // rfind from 0 checks the prefix. The cookie runs up to the first ';', or to the end if there
    // is none, so "lumoba_session=ab; path=/" gives "lumoba_session=ab".
    if (reply.setCookie.rfind("lumoba_session=", 0) != 0) return {};
    return reply.setCookie.substr(0, reply.setCookie.find(';'));
}

class SignInTest : public ServiceFixture {
  protected:
    // Asks /api/session with the given Cookie header and parses the JSON reply. The reply must be
    // 200 whether or not the cookie is valid.
    Json::Value Session(const std::string& cookie) {
        const HttpReply reply = Request("GET", "/api/session", "", "", cookie);
        EXPECT_EQ(reply.status, 200);
        Json::Value value;
        EXPECT_TRUE(Json::Reader().parse(reply.body, value)) << reply.body;
        return value;
    }
};

TEST_F(SignInTest, RightPasswordOpensASessionThatSignOutEnds) {
    // A password with the characters that break quoted script or form text.
    const std::string password = "it's\\\"a<b>&c=d";
    // Registration goes through /router. The sign-in form below must accept the same password with
    // all its special characters.
    const std::int64_t id = Register("player61", password, "萤火虫");
    ASSERT_GT(id, 0);

    const HttpReply ok = PostForm("/static/pages/client/login", SignInForm("player61", password));
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_NE(ok.body.find("LoginInSuccess"), std::string::npos);
    // A quoted id would not match this text, because the comma must follow the number directly.
    EXPECT_NE(ok.body.find("\"userId\":" + std::to_string(id) + ","), std::string::npos)
        << "the id is a plain JSON number";
    EXPECT_EQ(ok.body.find(password), std::string::npos) << "the password is not echoed";
    const std::string cookie = SessionCookie(ok);
    ASSERT_FALSE(cookie.empty()) << ok.setCookie;
    // Each attribute must appear somewhere in the raw Set-Cookie header.
    for (const char* attribute : {"HttpOnly", "SameSite=Lax", "path=/"})
        EXPECT_NE(ok.setCookie.find(attribute), std::string::npos) << ok.setCookie;

    const Json::Value session = Session(cookie);
    EXPECT_TRUE(session["signedIn"].asBool());
    EXPECT_EQ(session["userId"].asInt64(), id);
    EXPECT_EQ(session["userName"].asString(), "player61");
    EXPECT_EQ(session["nickName"].asString(), "萤火虫");

    const HttpReply out = PostForm("/static/pages/client/logout", "", cookie);
    EXPECT_EQ(out.status, 200);
    EXPECT_NE(out.body.find("window.external.LoginOut"), std::string::npos);
    // Sign-out sets the cookie to an empty value with an expiry, so a browser drops it.
    EXPECT_EQ(SessionCookie(out), "lumoba_session=") << out.setCookie;
    EXPECT_NE(out.setCookie.find("expires="), std::string::npos)
        << "expired now: " << out.setCookie;
    // The old token names no session any more, even if a client kept it.
    EXPECT_FALSE(Session(cookie)["signedIn"].asBool());
}

TEST_F(SignInTest, WrongCredentialsGiveAnErrorAndNoSession) {
    ASSERT_GT(Register("player62", "right'one\\", "夜行者"), 0);
    struct Case {
        const char* what;
        std::string form;
    };
    // Every form must fail. The second differs from the right password only by its quote, so
    // losing that quote while parsing would let it in.
    const Case cases[] = {
        {"wrong password", SignInForm("player62", "wrong'one\\")},
        {"password without its quote", SignInForm("player62", "rightone\\")},
        {"unknown user", SignInForm("nobody62", "right'one\\")},
        {"empty user name", SignInForm("", "right'one\\")},
        {"no fields", ""},
    };
    for (const Case& c : cases) {
        const HttpReply reply = PostForm("/static/pages/client/login", c.form);
        EXPECT_EQ(reply.status, 200) << c.what;
        EXPECT_NE(reply.body.find("window.external.LoginInError("), std::string::npos) << c.what;
        EXPECT_EQ(reply.body.find("LoginInSuccess("), std::string::npos) << c.what;
        // No case may set a session cookie.
        EXPECT_EQ(SessionCookie(reply), "") << c.what;
    }
}

TEST_F(SignInTest, FailedSignInKeepsTheSessionAndANewOneReplacesIt) {
    ASSERT_GT(Register("player63", "first'pw\\", "一号"), 0);
    ASSERT_GT(Register("player64", "second\\pw'", "二号"), 0);
    const std::string first =
        SessionCookie(PostForm("/static/pages/client/login", SignInForm("player63", "first'pw\\")));
    ASSERT_FALSE(first.empty());

    // The failed attempt sends the existing cookie, and the session it names must survive.
    PostForm("/static/pages/client/login", SignInForm("player63", "bad"), first);
    EXPECT_TRUE(Session(first)["signedIn"].asBool());

    const std::string second = SessionCookie(
        PostForm("/static/pages/client/login", SignInForm("player64", "second\\pw'"), first));
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_FALSE(Session(first)["signedIn"].asBool());
    EXPECT_EQ(Session(second)["userName"].asString(), "player64");
}

TEST_F(SignInTest, SessionAnswersOnlyGetAndUnknownTokensAreSignedOut) {
    // An empty cookie, a well-formed but unknown token and a garbled token all read as signed out.
    EXPECT_FALSE(Session("")["signedIn"].asBool());
    EXPECT_FALSE(Session("lumoba_session=0123456789abcdef0123456789abcdef")["signedIn"].asBool());
    EXPECT_FALSE(Session("lumoba_session=%00;;=")["signedIn"].asBool());
    // Only GET is answered; a POST gets 405.
    EXPECT_EQ(PostForm("/api/session", "").status, 405);
}

}  // namespace
}  // namespace Lumoba::Server::Testing
