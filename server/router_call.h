#pragma once
// One checked router request as the method implementations see it: the signature has
// been verified, the method's text parameters are decoded from Base64 and valid UTF-8,
// and for the methods that need one, the user exists.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "server/query_parameters.h"

namespace Lumoba::Server {

struct RouterCall {
    std::string method;
    const QueryParameters* query = nullptr;
    std::map<std::string, std::string> text;  // decoded text parameters that were given
    std::int64_t userId = 0;                  // > 0 for methods that need a user
    std::string nickName;                     // of that user

    const std::string* Text(const std::string& name) const {
        const auto it = text.find(name);
        return it == text.end() ? nullptr : &it->second;
    }
};

}  // namespace Lumoba::Server
