/*
 * Decides whether a login typed into a page may be saved, and converts between that login and a
 * LoginInfo record. CheckTypedLogin runs its tests in a fixed order and returns the first that
 * fails. AcceptTypedLogin builds a record only when the verdict is Accepted. TypedLoginOf reads
 * the six texts back from a record in TypedLogin's member order. Lengths are measured through
 * Utf8ToUtf16 because the record's limits are counted in UTF-16 units.
 */
#include "app/typed_login.h"

#include <string_view>

#include "app/utf16_text.h"

namespace Lumoba::App {

namespace {

// Strips the six ASCII white-space characters from both ends; empty or all-space text gives an
// empty view.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

bool HasForbiddenCharacter(std::string_view text) {
    return Trimmed(text).find_first_of("'\\") != std::string_view::npos;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which for valid UTF-8 is the
// code point count: "é1" is C3 A9 31 and counts 2.
std::size_t Characters(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A text fits only when its UTF-16 length is at most units - 1; with units 50, 49 units fit and 50
// do not.
bool Fits(std::string_view text, std::size_t units) {
    return Utf8ToUtf16(text).size() < units;  // and the terminator
}

}  // namespace

TypedLoginVerdict CheckTypedLogin(const TypedLogin& login) {
    for (const std::string* text : {&login.pageTitle, &login.pageUrl, &login.userName,
                                    &login.userNameId, &login.passWd, &login.passWdId}) {
        if (HasForbiddenCharacter(*text)) return TypedLoginVerdict::ForbiddenCharacter;
    }
    // The minimum lengths are tested on the trimmed texts, while the length limits below use the
    // texts as typed.
    if (Characters(Trimmed(login.userName)) < 3 || Characters(Trimmed(login.passWd)) < 3)
        return TypedLoginVerdict::TooShort;
    if (Trimmed(login.userNameId).empty() || Trimmed(login.passWdId).empty())
        return TypedLoginVerdict::MissingField;
    for (const std::string* text :
         {&login.userName, &login.userNameId, &login.passWd, &login.passWdId}) {
        if (!Fits(*text, LoginInfo::kFieldUnits)) return TypedLoginVerdict::TooLong;
    }
    // The title gets no length test here; only pageUrl and the four field texts can give TooLong.
    if (!Fits(login.pageUrl, LoginInfo::kPageTextUnits)) return TypedLoginVerdict::TooLong;
    return TypedLoginVerdict::Accepted;
}

std::optional<LoginInfo> AcceptTypedLogin(const TypedLogin& login) {
    if (CheckTypedLogin(login) != TypedLoginVerdict::Accepted) return std::nullopt;
    LoginInfo record;
    LoginInfo::SetText(record.pageUrl, login.pageUrl);
    LoginInfo::SetText(record.pageTitle, login.pageTitle);
    LoginInfo::SetText(record.userNameId, login.userNameId);
    LoginInfo::SetText(record.userName, login.userName);
    LoginInfo::SetText(record.passWdId, login.passWdId);
    LoginInfo::SetText(record.passWd, login.passWd);
    record.complete = 1;
    record.state = 0;
    record.attempts = 0;
    return record;
}

TypedLogin TypedLoginOf(const LoginInfo& record) {
    // The brace list must follow TypedLogin's member order, or the texts land in the wrong
    // members.
    return {LoginInfo::GetText(record.pageUrl),    LoginInfo::GetText(record.pageTitle),
            LoginInfo::GetText(record.userNameId), LoginInfo::GetText(record.userName),
            LoginInfo::GetText(record.passWdId),   LoginInfo::GetText(record.passWd)};
}

}  // namespace Lumoba::App
