#pragma once
// The service's sign-in report, as the sign-in page hands it to the program
// (page command 1045): {"userId", "userName", "nickName", ...}.
//
// User ids are 64-bit: the service's ids reach 2^53, beyond a 32-bit int. The
// page may write the id as a JSON number or as decimal text.
#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Frame {

struct LoginReport {
    std::int64_t userId = -1;  // 0 or less: no usable id
    std::string userName;
    std::string nickName;
};

// The id of a report member: an integral JSON number, or decimal text of one
// (surrounding blanks allowed). -1 for anything else, a fraction, a value beyond
// 64 bits, or a number of no exact integer meaning (a double beyond 2^53).
std::int64_t ParseUserId(const Json::Value& id);

// The report of a JSON object; std::nullopt when the text is not a JSON object.
// Members of other types than the expected ones read as empty (the id as -1).
std::optional<LoginReport> ParseLoginReport(std::string_view json);

// What the title bar shows for the signed-in user: the nickname, else the user
// name.
std::string DisplayName(const LoginReport& report);

}  // namespace Lumoba::Frame
