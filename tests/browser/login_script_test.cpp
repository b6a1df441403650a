// The hidden login browser's requests and scripts: what is taken from copy-data
// 1034 and 1036, and that the fill script hands the page exactly the user name and
// password, whatever they contain. The scripts run in the engine's own JavaScript
// interpreter against a stand-in document that records what the script does.
#include "browser/login_script.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "platform/gobject_ptr.h"

namespace Lumoba::Web {
namespace {

using namespace std::string_literals;

// ---- requests ------------------------------------------------------------------

struct RequestCase {
    // reply defaults to 0, so refused rows need not give it.
    const char* what;
    std::string json;
    bool taken;
    Platform::HWND reply = 0;
};

// userName and password must be JSON strings, empty ones included; hwnd is optional and used only
// as a non-negative integer, else 0; the text must be one JSON object with nothing after it;
// 1236950581249 is past 32 bits, so the handle must not be cut short.
TEST(LoginRequestTest, TakesStringCredentialsAndAnIntegerReplyWindow) {
    const std::vector<RequestCase> cases = {
        {"complete", R"({"userName":"u1","password":"p'\\","hwnd":4242})", true, 4242},
        {"full-width handle", R"({"userName":"u","password":"p","hwnd":1236950581249})", true,
         1236950581249},
        {"no hwnd: the owner is answered", R"({"userName":"u","password":"p"})", true, 0},
        {"hwnd as text", R"({"userName":"u","password":"p","hwnd":"12"})", true, 0},
        {"negative hwnd", R"({"userName":"u","password":"p","hwnd":-5})", true, 0},
        {"fractional hwnd", R"({"userName":"u","password":"p","hwnd":1.5})", true, 0},
        {"empty strings are strings", R"({"userName":"","password":""})", true, 0},
        {"user name a number", R"({"userName":12,"password":"p","hwnd":1})", false},
        {"password missing", R"({"userName":"u","hwnd":1})", false},
        {"password null", R"({"userName":"u","password":null})", false},
        {"an array", R"(["u","p"])", false},
        {"not JSON", R"({"userName":"u","password":)", false},
        {"trailing text", R"({"userName":"u","password":"p"} x)", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const auto request = ParseLoginRequest(c.json);
        ASSERT_EQ(request.has_value(), c.taken) << c.what;
        if (request) {
            EXPECT_EQ(request->replyWindow, c.reply) << c.what;
        }
    }
    // Non-ASCII letters and a quote, backslash and double quote come back byte for byte.
    const auto request = ParseLoginRequest(R"({"userName":"玩家","password":"a'b\\c\"d"})");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->userName, "玩家");
    EXPECT_EQ(request->password, "a'b\\c\"d");
}

// jsCode is taken as written; a non-string or missing jsCode, a JSON null and cut-off text are
// refused.
TEST(LoginRequestTest, LogoutTakesItsScriptUnchanged) {
    const auto request = ParseLogoutRequest(
        R"j({"jsCode":"document.getElementById(\"loginForm\").submit()","hwnd":7})j");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->jsCode, "document.getElementById(\"loginForm\").submit()");
    EXPECT_EQ(request->replyWindow, 7u);
    for (const char* bad : {R"({"jsCode":1,"hwnd":7})", R"({"hwnd":7})", "null", "{"})
        EXPECT_FALSE(ParseLogoutRequest(bad)) << bad;
}

// ---- scripts -------------------------------------------------------------------

// A JavaScript context with a stand-in `document`: getElementById hands out one
// recording object per id, and submit() counts.
class ScriptRun {
  public:
    // submitted, fields and document are globals, so later Evaluate calls on the same run read
    // what the script did; getElementById creates an entry on first use, so Object.keys(fields)
    // lists every id looked up.
    ScriptRun() : context_(jsc_context_new()) {
        Evaluate(
            "var submitted = 0; var fields = {};"
            "var document = { getElementById(id) {"
            "  return fields[id] || (fields[id] = { submit() { return ++submitted; } }); } };");
    }
    // Returns the result as a string, "" when there is none, or "EXCEPTION: " and the message;
    // clearing the exception keeps it out of the next call.
    std::string Evaluate(const std::string& code) {
        Platform::GObjectPtr<JSCValue> value(
            jsc_context_evaluate(context_.get(), code.data(), static_cast<gssize>(code.size())));
        if (JSCException* e = jsc_context_get_exception(context_.get())) {
            const std::string message = jsc_exception_get_message(e);
            jsc_context_clear_exception(context_.get());
            return "EXCEPTION: " + message;
        }
        g_autofree char* text = value ? jsc_value_to_string(value.get()) : nullptr;
        return text ? text : "";
    }
    // The code points of a string expression, "65,66".
    std::string CodePoints(const std::string& expression) {
        // Array.from walks by code point, so a surrogate pair such as an emoji gives one number,
        // as ExpectedCodePoints does.
        return Evaluate("Array.from(" + expression + ", c => c.codePointAt(0)).join(',')");
    }

  private:
    Platform::GObjectPtr<JSCContext> context_;
};

// The code points of `utf8` (valid UTF-8 that may hold NUL bytes), "65,66".
std::string ExpectedCodePoints(const std::string& utf8) {
    std::string out;
    // The loop is bounded by size, not by NUL; a NUL byte is written as 0 and stepped over as one
    // byte, so embedded NULs are compared too.
    for (const char* p = utf8.data(); p < utf8.data() + utf8.size(); p = g_utf8_next_char(p))
        out += (out.empty() ? "" : ",") + std::to_string(*p ? g_utf8_get_char(p) : 0);
    return out;
}

struct ValueCase {
    const char* what;
    std::string value;
    std::string expected;  // what the page must get (valid UTF-8)
};

// Built once and shared; each expected text equals the input except the last row, where each byte
// that is not UTF-8 becomes U+FFFD.
const std::vector<ValueCase>& NastyValues() {
    static const std::vector<ValueCase> cases = {
        {"single quote", "it's", "it's"},
        {"backslash", "back\\slash\\", "back\\slash\\"},
        {"double quotes", "\"dq\"", "\"dq\""},
        {"quote breaking out", "'; fields.pwned = 1; '", "'; fields.pwned = 1; '"},
        {"escaped quote breaking out", "\\'; fields.pwned = 1; //", "\\'; fields.pwned = 1; //"},
        {"script end tag", "</script><script>fields.pwned=1</script>",
         "</script><script>fields.pwned=1</script>"},
        {"line breaks", "a\nb\r\nc", "a\nb\r\nc"},
        {"line and paragraph separators", "x\u2028y\u2029z", "x\u2028y\u2029z"},
        {"template text", "${fields.pwned = 1}`", "${fields.pwned = 1}`"},
        {"control characters", "\t\b\f\v\x01\x1f\x7f", "\t\b\f\v\x01\x1f\x7f"},
        {"chinese and emoji", "玩家一号😀", "玩家一号😀"},
        {"NUL inside", "nul\0in"s, "nul\0in"s},
        {"empty", "", ""},
        {"bytes that are not UTF-8",
         "a\xff\xfe"
         "b",
         "a\uFFFD\uFFFDb"},
    };
    return cases;
}

// Each literal must evaluate to exactly the expected code points and consist only of printable
// ASCII without '<', so control characters and non-ASCII text are escaped and "</script>" cannot
// appear.
TEST(LoginScriptTest, StringLiteralIsExactlyTheValueAndPlainAscii) {
    for (const auto& c : NastyValues()) {
        const std::string literal = ScriptStringLiteral(c.value);
        ScriptRun run;
        EXPECT_EQ(run.CodePoints(literal), ExpectedCodePoints(c.expected)) << c.what;
        for (unsigned char ch : literal) {
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << c.what << ": raw byte " << int(ch);
            EXPECT_NE(ch, '<') << c.what;
        }
    }
}

TEST(LoginScriptTest, FillScriptSetsBothFieldsExactlyAndSubmitsOnce) {
    for (const auto kind : {LoginScriptKind::AtStart, LoginScriptKind::OnRequest}) {
        for (const auto& user : NastyValues()) {
            // Each value as the user name, and the list's next one as the password.
            const auto& password =
                NastyValues()[(&user - NastyValues().data() + 1) % NastyValues().size()];
            ScriptRun run;
            EXPECT_EQ(run.Evaluate(LoginFormScript(user.value, password.value, kind)), "1")
                << user.what;  // the value of the last statement: submit() counted once
            EXPECT_EQ(run.CodePoints("fields.username.value"), ExpectedCodePoints(user.expected))
                << user.what;
            EXPECT_EQ(run.CodePoints("fields.password.value"),
                      ExpectedCodePoints(password.expected))
                << password.what;
            EXPECT_EQ(run.Evaluate("submitted"), "1");
            // pwned stays undefined, so no value's text ran as code.
            EXPECT_EQ(run.Evaluate("String(fields.pwned)"), "undefined") << user.what;
            // The script may look up only these three ids.
            EXPECT_EQ(run.Evaluate("Object.keys(fields).sort().join()"),
                      "loginForm,password,username");
        }
    }
}

// Before "document", AtStart has seven tabs and three spaces, OnRequest nine tabs and one space;
// with all tabs and spaces removed the two must be equal.
TEST(LoginScriptTest, TheTwoScriptsDifferOnlyInTheirGaps) {
    const std::string start = LoginFormScript("u", "p", LoginScriptKind::AtStart);
    const std::string request = LoginFormScript("u", "p", LoginScriptKind::OnRequest);
    EXPECT_NE(start.find(";\t\t\t\t\t\t\t   document"), std::string::npos) << start;
    EXPECT_NE(request.find(";\t\t\t\t\t\t\t\t\t document"), std::string::npos) << request;
    auto squeeze = [](std::string s) {
        // Drops every tab and space, inside literals too, which leaves the values "u" and "p"
        // unchanged.
        std::erase_if(s, [](char c) { return c == '\t' || c == ' '; });
        return s;
    };
    EXPECT_EQ(squeeze(start), squeeze(request));
}

}  // namespace
}  // namespace Lumoba::Web
