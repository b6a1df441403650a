#pragma once
// A login the user typed into a page, and whether it may be offered for saving.
//
// Accepted only when none of the six texts contains a single quote or a backslash
// (each tested with the white space around it trimmed), the user name and the
// password each have at least 3 characters, both field keys are given, and every
// text fits its LoginInfo field: a user name, password or field key longer than
// 49 UTF-16 units, or an address longer than 2047, is refused rather than cut, so
// no shortened password is ever saved. A long title is cut.
#include <optional>
#include <string>

#include "app/login_info.h"

namespace Lumoba::App {

struct TypedLogin {
    std::string pageUrl;
    std::string pageTitle;
    std::string userNameId;
    std::string userName;
    std::string passWdId;
    std::string passWd;
};

// Why a typed login is not offered (Accepted when it is).
enum class TypedLoginVerdict {
    Accepted,
    ForbiddenCharacter,  // a ' or \ in one of the texts
    TooShort,            // user name or password under 3 characters
    MissingField,        // no key for the user-name or password input
    TooLong,             // a text beyond its field
};

TypedLoginVerdict CheckTypedLogin(const TypedLogin& login);

// The record to send (complete = 1), or std::nullopt when not accepted.
std::optional<LoginInfo> AcceptTypedLogin(const TypedLogin& login);

// The texts of a received record.
TypedLogin TypedLoginOf(const LoginInfo& record);

}  // namespace Lumoba::App
