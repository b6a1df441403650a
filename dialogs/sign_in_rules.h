#pragma once
// The field rules of the login and registration dialogs, and the texts they
// show, kept apart from the windows so that they can be checked on their own.
//
// Lengths are counted in characters, except the nickname's, which counts like
// the GBK code page: one for an ASCII character, two for any other (so a Chinese
// character counts 2).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Dialog {

// Characters of a UTF-8 text (invalid bytes count one each).
std::size_t CharacterCount(std::string_view utf8);
// The nickname length: ASCII characters 1, every other character 2.
std::size_t GbkLength(std::string_view utf8);

// ---- login dialog ------------------------------------------------------------------
// The message for a refused account or password, nullopt when accepted.
std::optional<std::string> LoginAccountProblem(std::string_view account);
std::optional<std::string> LoginPasswordProblem(std::string_view password);

// ---- registration dialog -------------------------------------------------------------
// The outcome of a field check: the label text and whether it is a good one
// (shown enabled, green) or an error (shown disabled).
struct FieldCheck {
    std::string text;
    bool good = false;
};

// Account: nullopt when it passes the local checks (the service is asked next).
std::optional<FieldCheck> RegisterAccountProblem(std::string_view account);
// Nickname: nullopt when its length is right (the service is asked next).
std::optional<FieldCheck> RegisterNickNameProblem(std::string_view nickName);
FieldCheck CheckFirstPassword(std::string_view password);
FieldCheck CheckSecondPassword(std::string_view first, std::string_view second);

// The hints shown while a field has the focus.
inline constexpr const char* kHintAccount = "6~12字符，包括字母、数字、下划线";
inline constexpr const char* kHintPassword1 = "请输入密码(6~20字符)";
inline constexpr const char* kHintPassword2 = "请再次输入密码";
inline constexpr const char* kHintNickName = "请输入昵称(6~20字符，每个中文占2个字符)";

}  // namespace Lumoba::Dialog
