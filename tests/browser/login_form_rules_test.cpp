// The rules that pick an account's inputs on a page and a login typed by hand,
// on listings of small forms.
#include "browser/web_extension/login_form_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Lumoba::Web::LoginForms {
namespace {

// The account's site in every request; documents take it by default, so a case names another
// origin only for foreign or opaque pages.
constexpr const char* kSite = "http://game.example";

// The parameters come as type, name, value, id, while the braces follow FormInput's order type,
// name, id, value; value comes first so most cases can leave id out.
FormInput In(std::string type, std::string name, std::string value = "", std::string id = "") {
    return {std::move(type), std::move(name), std::move(id), std::move(value)};
}

// The origin comes first, then the inputs in page order; expected indexes count from 0 into these
// vectors.
FormDocument Doc(std::vector<FormInput> inputs, std::string origin = kSite) {
    return {std::move(origin), std::move(inputs)};
}

// One row: the page's documents, the account's user and password keys, and the indexes expected of
// ChooseFill.
struct FillCase {
    const char* what;
    std::vector<FormDocument> documents;
    const char* userNameId;
    const char* passWdId;
    // Expected choice: document, user name, password, confirmation (-1: none);
    // document -1: nothing is filled.
    int document, userName, password, confirmation;
};

TEST(LoginFormRulesTest, FillTakesTheAccountsInputsByTheRules) {
    // Read from the rows: a text input is a password only when its key holds "pass"; a "code"
    // field without "user" is passed over; the user field must come before the password; a
    // password right after it is the confirmation; keys compare case-sensitively, an empty name
    // falls back to the id; documents are tried in order, and a foreign or "null" origin, top page
    // or frame, means no fill.
    const std::vector<FillCase> cases = {
        {"plain form",
         {Doc({In("text", "user"), In("password", "pw")})},
         "user",
         "pw",
         0,
         0,
         1,
         -1},
        {"text-type password named like pass",
         {Doc({In("text", "login"), In("text", "passtext")})},
         "login",
         "passtext",
         0,
         0,
         1,
         -1},
        {"a text input without pass is no password",
         {Doc({In("text", "login"), In("text", "secret")})},
         "login",
         "secret",
         -1,
         0,
         0,
         0},
        {"a code field named as the user field is skipped",
         {Doc({In("text", "vcode"), In("password", "pw")})},
         "vcode",
         "pw",
         -1,
         0,
         0,
         0},
        {"a field with code and user is a user field",
         {Doc({In("text", "usercode"), In("password", "pw")})},
         "usercode",
         "pw",
         0,
         0,
         1,
         -1},
        {"the walk back passes a code field",
         {Doc({In("text", "user"), In("text", "vcode"), In("password", "pw")})},
         "user",
         "pw",
         0,
         0,
         2,
         -1},
        {"a confirmation field right after the password",
         {Doc({In("text", "u"), In("password", "p"), In("password", "p2")})},
         "u",
         "p",
         0,
         0,
         1,
         2},
        {"the password field must be the account's",
         {Doc({In("text", "user"), In("password", "other"), In("password", "pw")})},
         "user",
         "pw",
         0,
         0,
         2,
         -1},
        {"no user field before the password: the next candidate",
         {Doc({In("password", "pw"), In("text", "user"), In("password", "pw")})},
         "user",
         "pw",
         0,
         1,
         2,
         -1},
        {"a user field after the password does not count",
         {Doc({In("password", "pw"), In("text", "user")})},
         "user",
         "pw",
         -1,
         0,
         0,
         0},
        {"comparisons are case-sensitive",
         {Doc({In("text", "User"), In("password", "PW")})},
         "user",
         "pw",
         -1,
         0,
         0,
         0},
        {"a nameless input is known by its id",
         {Doc({In("text", "", "", "uid"), In("password", "", "", "pid")})},
         "uid",
         "pid",
         0,
         0,
         1,
         -1},
        {"the top document first, then the frames",
         {Doc({In("text", "q")}), Doc({In("text", "user"), In("password", "pw")}),
          Doc({In("text", "user"), In("password", "pw")})},
         "user",
         "pw",
         1,
         0,
         1,
         -1},
        {"a frame of another origin is never filled",
         {Doc({In("text", "q")}),
          Doc({In("text", "user"), In("password", "pw")}, "http://evil.example")},
         "user",
         "pw",
         -1,
         0,
         0,
         0},
        {"a foreign page around a frame of the account's site",
         {Doc({In("text", "q")}, "http://evil.example"),
          Doc({In("text", "user"), In("password", "pw")})},
         "user",
         "pw",
         -1,
         0,
         0,
         0},
        {"an opaque frame is never filled",
         {Doc({In("text", "user"), In("password", "pw")}, "null")},
         "user",
         "pw",
         -1,
         0,
         0,
         0},
        {"empty field keys match nothing",
         {Doc({In("text", ""), In("password", "")})},
         "",
         "",
         -1,
         0,
         0,
         0},
    };
    for (const auto& c : cases) {
        // The account's keys, the site, and the flag that the any-field test below sets true.
        FillRequest request{c.userNameId, c.passWdId, kSite, false};
        const auto choice = ChooseFill(c.documents, request);
        // A document of -1 expects no choice at all; the row's other numbers go unused.
        if (c.document < 0) {
            EXPECT_FALSE(choice) << c.what;
            continue;
        }
        ASSERT_TRUE(choice) << c.what;
        EXPECT_EQ(choice->document, static_cast<std::size_t>(c.document)) << c.what;
        EXPECT_EQ(choice->userName, static_cast<std::size_t>(c.userName)) << c.what;
        EXPECT_EQ(choice->password, static_cast<std::size_t>(c.password)) << c.what;
        // The optional confirmation is compared as -1 when absent.
        EXPECT_EQ(choice->confirmation ? static_cast<int>(*choice->confirmation) : -1,
                  c.confirmation)
            << c.what;
    }
}

// With the flag on and empty keys the first user and password pair is taken, yet the vcode field
// at index 0 is still not the user name.
TEST(LoginFormRulesTest, AnyFieldTakesTheFirstPairWhateverTheKeys) {
    const std::vector<FormDocument> documents = {
        Doc({In("text", "vcode"), In("text", "name"), In("password", "x")})};
    FillRequest request{"", "", kSite, true};
    const auto choice = ChooseFill(documents, request);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->userName, 1u);  // the code field is still skipped
    EXPECT_EQ(choice->password, 2u);
}

TEST(LoginFormRulesTest, TypedLoginIsTheFilledPairOfTheTopOrigin) {
    // The first filled password with a filled user field before it.
    auto found =
        FindTypedLogin({Doc({In("text", "q", "search"), In("text", "account", "alice"),
                             In("text", "vcode", "8e2f"), In("password", "pw", "s3cret")})},
                       kSite);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->userNameId, "account");
    EXPECT_EQ(found->userName, "alice");
    EXPECT_EQ(found->passWdId, "pw");
    EXPECT_EQ(found->passWd, "s3cret");

    // A visible "passport" field is a user name, not a password.
    found = FindTypedLogin({Doc({In("text", "passport", "bob"), In("text", "passwd", "hunter22")})},
                           kSite);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->userNameId, "passport");
    EXPECT_EQ(found->passWdId, "passwd");

    // Prompt texts are not typed values.
    EXPECT_FALSE(FindTypedLogin(
        {Doc({In("text", "user", "请输入帐号"), In("password", "pw", "x1y2")})}, kSite));
    EXPECT_FALSE(FindTypedLogin(
        {Doc({In("text", "user", "alice"), In("text", "passw", "请输入密码")})}, kSite));
    // Empty fields, and a form of another origin's frame.
    EXPECT_FALSE(FindTypedLogin({Doc({In("text", "user", ""), In("password", "pw", "x")})}, kSite));
    EXPECT_FALSE(FindTypedLogin(
        {Doc({}),
         Doc({In("text", "user", "alice"), In("password", "pw", "s3cret")}, "http://evil.example")},
        kSite));
    // A same-origin frame's form is found.
    EXPECT_TRUE(FindTypedLogin(
        {Doc({}), Doc({In("text", "user", "alice"), In("password", "pw", "s3cret")})}, kSite));
}

// The first prompt and six asterisks are hints; three asterisks are too short, and a 62-character
// value holding the same two characters as the first prompt is too long to be one.
TEST(LoginFormRulesTest, PromptTextsAreShortHints) {
    EXPECT_TRUE(IsPromptText("请输入密码"));
    EXPECT_TRUE(IsPromptText("******"));
    EXPECT_FALSE(IsPromptText("***"));  // under 4 characters: a typed value
    EXPECT_FALSE(IsPromptText("alice"));
    EXPECT_FALSE(IsPromptText(std::string(40, 'x') + "密码" + std::string(20, 'y')));
}

// ParseFormDocuments needs an array of objects, each with a string origin and an inputs array
// whose entries carry type, name, id and value as strings.
TEST(LoginFormRulesTest, ListingsOutsideTheShapeOrLimitsAreRefused) {
    const auto good = ParseFormDocuments(
        R"([{"origin":"http://a","inputs":[{"type":"text","name":"u","id":"","value":"v"}]}])");
    ASSERT_TRUE(good);
    ASSERT_EQ(good->size(), 1u);
    EXPECT_EQ((*good)[0].inputs[0].name, "u");

    for (const char* bad : {
             "",
             "{}",
             "[1]",
             "not json",
             R"([{"origin":1,"inputs":[]}])",
             R"([{"origin":"o"}])",
             R"([{"origin":"o","inputs":[{"type":"text"}]}])",
             R"([{"origin":"o","inputs":[{"type":"text","name":7,"id":"","value":""}]}])",
         })
        EXPECT_FALSE(ParseFormDocuments(bad)) << bad;

    // i runs from 0 to kMaxDocuments inclusive, giving one valid document over the limit, so the
    // refusal rests on the count alone.
    std::string many = "[";
    for (std::size_t i = 0; i <= kMaxDocuments; ++i)
        many += std::string(i ? "," : "") + R"({"origin":"o","inputs":[]})";
    EXPECT_FALSE(ParseFormDocuments(many + "]"));
}

}  // namespace
}  // namespace Lumoba::Web::LoginForms
