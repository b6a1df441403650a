/*
 * Reads a login report JSON object into a LoginReport and picks the name to show. The user id may
 * arrive as an integer, as a whole double no larger than 2^53, or as a decimal string with spaces
 * or tabs around it; anything else gives -1. Missing or non-string names become empty strings.
 */
#include "frame/login_report.h"

#include <charconv>
#include <cmath>

#include "platform/json_text.h"

namespace Lumoba::Frame {

namespace {

// The largest integer a double holds exactly.
constexpr double kExactDoubleLimit = 9007199254740992.0;  // 2^53

std::string TextMember(const Json::Value& object, const char* name) {
    const Json::Value& v = object[name];
    return v.isString() ? v.asString() : std::string();
}

}  // namespace

std::int64_t ParseUserId(const Json::Value& id) {
    if (id.isInt64()) return id.asInt64();
    if (id.isDouble()) {
        const double d = id.asDouble();
        // Whole doubles up to 2^53 in size are accepted; 1.5, NaN or 1e20 give -1.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= kExactDoubleLimit)
            return static_cast<std::int64_t>(d);
        return -1;
    }
    if (!id.isString()) return -1;
    std::string_view text = id.asCString();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::int64_t value = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Any text left over fails, so " 42x" gives -1 while " 42 " gives 42; from_chars also rejects
    // a leading '+'.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return -1;
    return value;
}

std::optional<LoginReport> ParseLoginReport(std::string_view json) {
    const auto parsed = Platform::ParseJson(json);
    // Invalid JSON, or valid JSON that is not an object (such as an array), gives nullopt; an
    // object without userId still gives a report, with userId -1.
    if (!parsed || !parsed->isObject()) return std::nullopt;
    LoginReport report;
    report.userId = ParseUserId((*parsed)["userId"]);
    report.userName = TextMember(*parsed, "userName");
    report.nickName = TextMember(*parsed, "nickName");
    return report;
}

std::string DisplayName(const LoginReport& report) {
    // An empty nickname falls back to the user name.
    return report.nickName.empty() ? report.userName : report.nickName;
}

}  // namespace Lumoba::Frame
