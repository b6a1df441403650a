#include "dialogs/sign_in_rules.h"

#include <glib.h>

namespace Lumoba::Dialog {

namespace {

// Signing in accepts every account and password that registration accepts.
constexpr std::size_t kAccountMin = 6, kAccountMax = 12;
constexpr std::size_t kPasswordMin = 6, kPasswordMax = 20;
constexpr std::size_t kNickNameMin = 6, kNickNameMax = 20;

bool IsAccountCharacter(char c) { return g_ascii_isalnum(c) || c == '_'; }

// Walks the characters of `utf8`; an invalid byte is taken as one character.
template <typename F>
void ForEachCharacter(std::string_view utf8, F&& f) {
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            f(static_cast<gunichar>(static_cast<unsigned char>(*p)), false);
            ++p;
            continue;
        }
        f(c, true);
        p = g_utf8_next_char(p);
    }
}

}  // namespace

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t n = 0;
    ForEachCharacter(utf8, [&](gunichar, bool) { ++n; });
    return n;
}

std::size_t GbkLength(std::string_view utf8) {
    std::size_t n = 0;
    ForEachCharacter(utf8, [&](gunichar c, bool valid) { n += valid && c < 0x80 ? 1 : 2; });
    return n;
}

std::optional<std::string> LoginAccountProblem(std::string_view account) {
    if (account.empty()) return "请输入账号信息";
    const std::size_t n = CharacterCount(account);
    if (n < kAccountMin || n > kAccountMax) return "账号长度错误， 请重新输入";
    return std::nullopt;
}

std::optional<std::string> LoginPasswordProblem(std::string_view password) {
    if (password.empty()) return "请输入账号密码";
    const std::size_t n = CharacterCount(password);
    if (n < kPasswordMin || n > kPasswordMax) return "密码长度错误， 请重新输入";
    return std::nullopt;
}

std::optional<FieldCheck> RegisterAccountProblem(std::string_view account) {
    if (account.empty()) return FieldCheck{"请输入帐号名", false};
    for (char c : account)
        if (!IsAccountCharacter(c)) return FieldCheck{"请输入正确格式的帐号名", false};
    if (account.size() < kAccountMin || account.size() > kAccountMax)
        return FieldCheck{"账号长度错误", false};
    return std::nullopt;
}

std::optional<FieldCheck> RegisterNickNameProblem(std::string_view nickName) {
    if (nickName.empty()) return FieldCheck{"请输入昵称", false};
    const std::size_t n = GbkLength(nickName);
    if (n < kNickNameMin || n > kNickNameMax) return FieldCheck{"昵称长度错误", false};
    return std::nullopt;
}

FieldCheck CheckFirstPassword(std::string_view password) {
    if (password.empty()) return {"请输入密码", false};
    const std::size_t n = CharacterCount(password);
    if (n < kPasswordMin || n > kPasswordMax) return {"密码长度非法", false};
    return {"格式正确", true};
}

FieldCheck CheckSecondPassword(std::string_view first, std::string_view second) {
    if (second.empty()) return {"请再次输入密码", false};
    if (first != second) return {"请确保2次输入的密码相同", false};
    return {"格式正确", true};
}

}  // namespace Lumoba::Dialog
