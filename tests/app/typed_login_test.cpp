// Which typed logins may be offered for saving, and the record that carries one.
#include "app/typed_login.h"

#include <gtest/gtest.h>

#include <string>

namespace Lumoba::App {
namespace {

// A login that passes every rule; each case below changes one field of it. The fields, in order,
// are address, title, user field key, user name, password field key and password.
TypedLogin Good() {
    return {"http://game.example/login", "Game - Login", "account", "alice", "pw", "s3cret"};
}

TEST(TypedLoginTest, AcceptRules) {
    struct Case {
        const char* what;
        void (*change)(TypedLogin&);
        TypedLoginVerdict verdict;
    };
    // White space is trimmed before lengths are counted, so "  ab  " is too short at 2. A quote or
    // backslash in any field is refused, and an empty user field key counts as missing. A password
    // of 50 characters or more is refused rather than cut. A 2049-character address is too long,
    // while a 3000-character title is cut and accepted.
    const Case cases[] = {
        {"as typed", [](TypedLogin&) {}, TypedLoginVerdict::Accepted},
        {"3-character user name and password",
         [](TypedLogin& l) { l.userName = "abc", l.passWd = "xyz"; }, TypedLoginVerdict::Accepted},
        {"3 Chinese characters", [](TypedLogin& l) { l.userName = "萤火虫"; },
         TypedLoginVerdict::Accepted},
        {"2-character user name", [](TypedLogin& l) { l.userName = "ab"; },
         TypedLoginVerdict::TooShort},
        {"2 characters within white space", [](TypedLogin& l) { l.passWd = "  ab  "; },
         TypedLoginVerdict::TooShort},
        {"quote in the password", [](TypedLogin& l) { l.passWd = "it's"; },
         TypedLoginVerdict::ForbiddenCharacter},
        {"backslash in the password", [](TypedLogin& l) { l.passWd = "a\\b1"; },
         TypedLoginVerdict::ForbiddenCharacter},
        {"quote in the title", [](TypedLogin& l) { l.pageTitle = "Bob's game"; },
         TypedLoginVerdict::ForbiddenCharacter},
        {"backslash in a field key", [](TypedLogin& l) { l.userNameId = "a\\"; },
         TypedLoginVerdict::ForbiddenCharacter},
        {"quote in the address", [](TypedLogin& l) { l.pageUrl += "?q='"; },
         TypedLoginVerdict::ForbiddenCharacter},
        {"no key of the user field", [](TypedLogin& l) { l.userNameId = ""; },
         TypedLoginVerdict::MissingField},
        {"49-character password", [](TypedLogin& l) { l.passWd = std::string(49, 'p'); },
         TypedLoginVerdict::Accepted},
        {"50-character password is not cut", [](TypedLogin& l) { l.passWd = std::string(50, 'p'); },
         TypedLoginVerdict::TooLong},
        {"address beyond its field",
         [](TypedLogin& l) { l.pageUrl = "http://g/" + std::string(2040, 'a'); },
         TypedLoginVerdict::TooLong},
        {"long title is cut", [](TypedLogin& l) { l.pageTitle = std::string(3000, 't'); },
         TypedLoginVerdict::Accepted},
    };
    for (const auto& c : cases) {
        TypedLogin login = Good();
        c.change(login);
        EXPECT_EQ(CheckTypedLogin(login), c.verdict) << c.what;
        // AcceptTypedLogin yields a record exactly when CheckTypedLogin returns Accepted.
        EXPECT_EQ(AcceptTypedLogin(login).has_value(), c.verdict == TypedLoginVerdict::Accepted)
            << c.what;
    }
}

TEST(TypedLoginTest, RecordCarriesTheSixTextsThroughTheBytes) {
    const auto record = AcceptTypedLogin(Good());
    ASSERT_TRUE(record);
    // An accepted record has complete set to 1.
    EXPECT_EQ(record->complete, 1);
    const auto bytes = record->ToBytes();
    // ToBytes writes a fixed 8620-byte record whatever the lengths of the texts, and FromBytes
    // reads it back from that buffer.
    ASSERT_EQ(bytes.size(), 8620u);
    const auto back = LoginInfo::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    // TypedLoginOf turns the record back into the six texts, which come through unchanged and pass
    // the check again.
    const TypedLogin texts = TypedLoginOf(*back);
    EXPECT_EQ(texts.pageUrl, Good().pageUrl);
    EXPECT_EQ(texts.pageTitle, Good().pageTitle);
    EXPECT_EQ(texts.userNameId, "account");
    EXPECT_EQ(texts.userName, "alice");
    EXPECT_EQ(texts.passWdId, "pw");
    EXPECT_EQ(texts.passWd, "s3cret");
    EXPECT_EQ(CheckTypedLogin(texts), TypedLoginVerdict::Accepted);
}

}  // namespace
}  // namespace Lumoba::App
